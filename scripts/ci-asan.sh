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

# intercept_tls_get_addr=0: with it on, LeakSanitizer's exit-time scan now and
# then found a dynamic TLS block of the main thread recorded with nonsense
# bounds (0xcce up to 0x1800001dd0) and its thread tracer faulted reading it: a
# crash inside the sanitizer, not a leak report, about once in 30 runs of a
# short GL test run beside others under load, and in none of 160 runs with it
# off. Our code keeps nothing in thread-local storage.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:strict_init_order=1:intercept_tls_get_addr=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
ctest --test-dir "$build" -j "$jobs" --output-on-failure
echo "ci-asan: every test clean under AddressSanitizer and UndefinedBehaviorSanitizer"
