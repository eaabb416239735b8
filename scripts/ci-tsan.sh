#!/usr/bin/env bash
# CI step: the tests of the parts that run threads of their own, built with
# ThreadSanitizer in build/ci-tsan; a data race or lock-order report fails the
# step. To cover a new threaded part, add its test target to `suites`.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TRELLAN_TSAN_BUILD:-$root/build/ci-tsan}
jobs=${JOBS:-2}
source "$root/scripts/sanitizers/cmake-options.sh"

# One line per threaded part: test target, its binary under the build folder,
# and the GoogleTest filter of the tests that run its threads (the rest of a
# suite only costs time under the sanitizer).
suites=(
  "slices_tests tests/slices/slices_tests *"
  "geometry_tests tests/geometry/geometry_tests BandWorker*:BandRebuild*:CellGrid.WorkerCount*:CellGrid.TablesAreTheSameForAnyWorkerCount:CellGrid.NoWorkerThread*"
  "slice_geom_gpu_tests tests/render/slice_geom_gpu_tests *"
  "pipeline_tests tests/frame/pipeline_tests Pipeline.AHostThreadSetsParametersDuringFrames"
)

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRELLAN_WERROR=ON -DTRELLAN_SANITIZE=thread "${extra[@]}"
targets=()
for suite in "${suites[@]}"; do
  read -r target _ _ <<<"$suite"
  targets+=("$target")
done
cmake --build "$build" --target "${targets[@]}" -j "$jobs"

export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/scripts/sanitizers/tsan-mesa.supp ${TSAN_OPTIONS:-}"
export MESA_SHADER_CACHE_DIR="$build/mesa-shader-cache"
for suite in "${suites[@]}"; do
  read -r target binary filter <<<"$suite"
  echo "ci-tsan: $target"
  "$build/$binary" --gtest_brief=1 "--gtest_filter=$filter"
done
echo "ci-tsan: ${targets[*]} clean under ThreadSanitizer"
