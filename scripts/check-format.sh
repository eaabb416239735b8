#!/usr/bin/env bash
# Every C++ file git tracks is as the committed .clang-format lays it out.
# With --fix, rewrites the files instead of failing.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
status=0
for f in "${files[@]}"; do
  if ! clang-format "$f" | cmp -s - "$f"; then
    echo "not formatted: $f (bash scripts/check-format.sh --fix)"
    status=1
  fi
done
exit $status
