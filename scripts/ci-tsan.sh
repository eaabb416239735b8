#!/usr/bin/env bash
# CI step: builds the threaded parts' tests with ThreadSanitizer in
# build/ci-tsan and runs them: the slice source, the cell grid workers and the
# band stage on its worker thread (cancelled, dropped, torn down mid-build,
# and driven through the GL side). A data race or lock-order report fails the step.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TRELLAN_TSAN_BUILD:-$root/build/ci-tsan}
jobs=${JOBS:-2}
extra=()
if [ -n "${TRELLAN_TESTDATA_DIR:-}" ]; then
  extra+=("-DTRELLAN_TESTDATA_DIR=$TRELLAN_TESTDATA_DIR")
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRELLAN_WERROR=ON \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" "${extra[@]}"
cmake --build "$build" --target slices_tests geometry_tests slice_geom_gpu_tests -j "$jobs"

export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
"$build/tests/slices/slices_tests" --gtest_brief=1
"$build/tests/geometry/geometry_tests" --gtest_brief=1 --gtest_filter='BandWorker*:BandRebuild*:CellGrid*'
MESA_SHADER_CACHE_DIR="$build/mesa-shader-cache" "$build/tests/render/slice_geom_gpu_tests" --gtest_brief=1
echo "ci-tsan: slice source, cell grid workers and background band builds clean under ThreadSanitizer"
