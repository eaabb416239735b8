#!/usr/bin/env bash
# CI step: builds the slice source tests with ThreadSanitizer in build/ci-tsan
# and runs them; a data race or lock-order report fails the step.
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
cmake --build "$build" --target slices_tests -j "$jobs"

TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
  "$build/tests/slices/slices_tests" --gtest_brief=1
echo "ci-tsan: slice source tests clean under ThreadSanitizer"
