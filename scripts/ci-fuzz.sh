#!/usr/bin/env bash
# CI step: builds the libFuzzer targets with clang (coverage, ASan + UBSan over
# the whole tree) in build/ci-fuzz and runs each for a bounded time, seeded
# with the committed corpora (and the host's real files for the reader). Any
# crash, leak, timeout, broken expectation or sanitizer report fails the step.
#   TRELLAN_FUZZ_SECONDS  seconds per target (60)
#   TRELLAN_FUZZ_TARGETS  which targets, e.g. "geometry protocol" (all four)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TRELLAN_FUZZ_BUILD:-$root/build/ci-fuzz}
seconds=${TRELLAN_FUZZ_SECONDS:-60}
testdata=${TRELLAN_TESTDATA_DIR:-$root/../shared/testdata}
targets=(${TRELLAN_FUZZ_TARGETS:-preset_reader geometry protocol protocol_gl})
jobs=${JOBS:-2}
source "$root/scripts/sanitizers/cmake-options.sh"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTRELLAN_FUZZ=ON -DTRELLAN_TESTS=OFF -DTRELLAN_TOOLS=OFF -DTRELLAN_WERROR=ON "${extra[@]}"
cmake --build "$build" --target "${targets[@]/%/_fuzz}" -j "$jobs"

# Per target: extra seeds and options. Sequences and geometry with cell grids
# are slow under the sanitizers, hence the long per-input timeouts.
options() {
  case $1 in
    preset_reader) echo "-max_len=262144 -timeout=10 -dict=$root/fuzz/preset_reader.dict" ;;
    geometry) echo "-max_len=65536 -timeout=120" ;;
    protocol) echo "-max_len=16384 -timeout=60" ;;
    protocol_gl) echo "-max_len=16384 -timeout=300" ;;
  esac
}

# Shader programs compile once per instance; a warm cache keeps the GL target moving.
export MESA_SHADER_CACHE_DIR=$build/mesa-shader-cache
export ASAN_OPTIONS="abort_on_error=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"

for target in "${targets[@]}"; do
  # Every run starts from the committed seeds, so its length does not depend on
  # what earlier runs found; the seeds themselves are only read.
  corpus=$build/corpus/$target
  rm -rf "$corpus"
  mkdir -p "$corpus" "$build/artifacts/$target"
  # Both protocol targets decode the same sequences, so they share the seeds.
  seeds=("$root/fuzz/corpus/${target%_gl}")
  if [ "$target" = preset_reader ]; then
    seeds=("$root/samples")
    if [ -d "$testdata/advanced-output" ]; then
      seeds+=("$testdata/advanced-output")
    else
      echo "ci-fuzz: no real host files at $testdata/advanced-output; the reader starts from its dictionary" >&2
    fi
  fi
  # Leaks inside Mesa's driver are its own (see the suppressions file).
  lsan=""
  [ "$target" = protocol_gl ] && lsan="suppressions=$root/scripts/sanitizers/lsan-mesa.supp"
  echo "ci-fuzz: $target for ${seconds}s"
  # shellcheck disable=SC2046
  LSAN_OPTIONS="$lsan${LSAN_OPTIONS:+:$LSAN_OPTIONS}" "$build/fuzz/${target}_fuzz" $(options "$target") -max_total_time="$seconds" -rss_limit_mb=4096 \
    -artifact_prefix="$build/artifacts/$target/" -print_final_stats=1 "$corpus" "${seeds[@]}"
done
echo "ci-fuzz: no findings in ${seconds}s for each of: ${targets[*]}"
