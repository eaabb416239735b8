#!/usr/bin/env bash
# The whole test suite: installs what it needs, then builds and tests the
# Linux build, the sanitizer and fuzz runs, and the Windows DLL under Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
export JOBS=${JOBS:-$(nproc)}

bash scripts/deps.sh

echo "== Shader programs under a strict validator"
bash scripts/ci-shaders.sh

echo "== Linux build and tests"
cmake -S . -B build/linux -DTRELLAN_WERROR=ON -DTRELLAN_BENCH=ON
cmake --build build/linux -j "$JOBS"
ctest --test-dir build/linux -j "$JOBS" --output-on-failure

echo "== Slice source under ThreadSanitizer"
bash scripts/ci-tsan.sh

echo "== Reader fuzzing"
bash scripts/ci-fuzz.sh

echo "== Windows DLL under Wine"
bash scripts/build-windows.sh

echo "== Windows DLL rendering under Wine's OpenGL, against the Linux module"
bash scripts/ci-wine-render.sh

# Every step above stops the script on failure, so reaching here means all passed.
echo "steps: 7 passed, 0 failed"
