#!/usr/bin/env bash
# CI step: builds the reader's libFuzzer target with clang (ASan + UBSan) in
# build/ci-fuzz and runs it for a bounded time, seeded with the host's real
# files. Any crash, leak, timeout or sanitizer report fails the step.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TRELLAN_FUZZ_BUILD:-$root/build/ci-fuzz}
seconds=${TRELLAN_FUZZ_SECONDS:-60}
testdata=${TRELLAN_TESTDATA_DIR:-$root/../shared/testdata}
jobs=${JOBS:-2}

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTRELLAN_FUZZ=ON -DTRELLAN_TESTS=OFF -DTRELLAN_TOOLS=OFF -DTRELLAN_WERROR=ON
cmake --build "$build" --target preset_reader_fuzz -j "$jobs"

# The working corpus lives in the build folder; the real files are read-only seeds.
corpus=$build/corpus/preset_reader
mkdir -p "$corpus" "$build/artifacts"
seeds=()
if [ -d "$testdata/advanced-output" ]; then
  seeds+=("$testdata/advanced-output")
else
  echo "ci-fuzz: no real host files at $testdata/advanced-output; fuzzing from the dictionary only" >&2
fi

"$build/fuzz/preset_reader_fuzz" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=262144 \
  -dict="$root/fuzz/preset_reader.dict" -artifact_prefix="$build/artifacts/" \
  -print_final_stats=1 "$corpus" "${seeds[@]}"
echo "ci-fuzz: no findings in ${seconds}s"
