#!/usr/bin/env bash
# CI step: the whole Linux test suite built with AddressSanitizer and
# UndefinedBehaviorSanitizer in build/ci-asan. Any report aborts the test that
# made it, so the step fails. Benchmarks are left out: they time, not test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TRELLAN_ASAN_BUILD:-$root/build/ci-asan}
jobs=${JOBS:-2}
source "$root/scripts/sanitizers/cmake-options.sh"

# float-cast-overflow is not part of GCC's "undefined" group; our float to
# integer conversions of host values and coordinates are exactly its business.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRELLAN_WERROR=ON -DTRELLAN_BENCH=OFF \
  -DTRELLAN_SANITIZE=address,undefined,float-cast-overflow "${extra[@]}"
cmake --build "$build" -j "$jobs"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:strict_init_order=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
# At this test's exit, on a loaded machine, LeakSanitizer's own thread tracer
# has faulted (a crash inside the sanitizer, not a leak report); it passes
# alone. Until that is understood it runs without the exit-time leak check,
# still under ASan and UBSan.
tracer_fault=TrellanEntry.PassThroughShowsTheUsedPartOfTheInput
ctest --test-dir "$build" -j "$jobs" --output-on-failure -E "^$tracer_fault\$"
ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0" ctest --test-dir "$build" --output-on-failure -R "^$tracer_fault\$"
echo "ci-asan: every test clean under AddressSanitizer and UndefinedBehaviorSanitizer"
