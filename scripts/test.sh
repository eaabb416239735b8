#!/usr/bin/env bash
# The whole test suite: installs what it needs, then builds and tests the
# Linux build, the sanitizer and fuzz runs, and the Windows DLL under Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
export JOBS=${JOBS:-$(nproc)}
steps=0
step() {
  echo "== $1"
  steps=$((steps + 1))
}

bash scripts/deps.sh

step "Shader programs under a strict validator"
bash scripts/ci-shaders.sh

step "Linux build and tests"
cmake -S . -B build/linux -DTRELLAN_WERROR=ON -DTRELLAN_BENCH=ON
cmake --build build/linux -j "$JOBS"
ctest --test-dir build/linux -j "$JOBS" --output-on-failure

step "Slice source under ThreadSanitizer"
bash scripts/ci-tsan.sh

step "Reader fuzzing"
bash scripts/ci-fuzz.sh

step "Windows DLL under Wine"
bash scripts/build-windows.sh

step "Windows DLL rendering under Wine's OpenGL, against the Linux module"
bash scripts/ci-wine-render.sh

# Any failing step stops the script, so reaching here means every step passed.
echo "steps: $steps passed, 0 failed"
