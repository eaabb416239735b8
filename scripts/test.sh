#!/usr/bin/env bash
# The whole test suite: installs what it needs, then builds and tests the
# Linux build, the sanitizer and fuzz runs, and the Windows DLL under Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
export JOBS=${JOBS:-$(nproc)}
steps=0
started=$SECONDS
# Each step reports how long the one before it took; the summary the last.
step() {
  [ "$steps" -gt 0 ] && echo "-- step $steps took $((SECONDS - started)) s"
  started=$SECONDS
  echo "== $1"
  steps=$((steps + 1))
}

bash scripts/deps.sh

step "Source rules: layering and formatting"
bash scripts/check-layers.sh
bash scripts/check-format.sh

step "Shader programs under a strict validator"
bash scripts/ci-shaders.sh

step "Linux build and tests"
cmake -S . -B build/linux -DTRELLAN_WERROR=ON -DTRELLAN_BENCH=ON
cmake --build build/linux -j "$JOBS"
ctest --test-dir build/linux -j "$JOBS" --output-on-failure

step "Linux tests under AddressSanitizer and UndefinedBehaviorSanitizer"
bash scripts/ci-asan.sh

step "Threaded parts under ThreadSanitizer"
bash scripts/ci-tsan.sh

step "Fuzzing: reader, geometry, protocol, protocol under OpenGL"
bash scripts/ci-fuzz.sh

step "Windows DLL under Wine"
bash scripts/build-windows.sh

step "Windows DLL rendering under Wine's OpenGL, against the Linux module"
bash scripts/ci-wine-render.sh

# Any failing step stops the script, so reaching here means every step passed.
echo "-- step $steps took $((SECONDS - started)) s"
echo "steps: $steps passed, 0 failed, in $SECONDS s"
