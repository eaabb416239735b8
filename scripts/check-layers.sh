#!/usr/bin/env bash
# Keeps the layering of the source honest: each folder includes only the
# folders below it (the picture in README's "Building"), and only platform/
# includes operating-system headers. Prints each stray include and fails.
set -euo pipefail
cd "$(dirname "$0")/.."

# folder: the project folders its files may include (besides its own).
declare -A allowed=(
  [ffgl]=""
  [shaders]=""
  [platform]="slices render host"
  [slices]="platform"
  [geometry]="slices platform shaders"
  [render]="geometry shaders slices"
  [plugin]="ffgl slices geometry shaders render"
  [host]="ffgl render platform"
  [tools]="ffgl slices geometry shaders render plugin host platform"
)
# The GL service layer may include the GL API header; nothing else may
# include one, and only platform/ and the Linux-only sweep tool reach the OS.
os_headers='windows|dlfcn|unistd|EGL/|GL/|sys/|pthread|psapi|shlobj|knownfolders|fcntl'
declare -A os_allowed=([platform]="$os_headers" [render]="GL/" [tools]="sys/|unistd")

status=0
for folder in "${!allowed[@]}"; do
  while IFS= read -r line; do
    file=${line%%:*}
    target=$(sed -E 's/.*#include "([a-z_]+)\/.*/\1/' <<<"$line")
    [ "$target" = "$folder" ] && continue
    if ! grep -qw -- "$target" <<<"${allowed[$folder]}"; then
      echo "layering: $file includes $target/ (${folder}/ may include: ${allowed[$folder]:-nothing})"
      status=1
    fi
  done < <(grep -rnE '^#include "[a-z_]+/' "$folder" --include='*.h' --include='*.cpp' || true)
  while IFS= read -r line; do
    header=$(sed -E 's/.*#include <([^>]+)>.*/\1/' <<<"$line")
    if [ -z "${os_allowed[$folder]:-}" ] || ! grep -qE "^(${os_allowed[$folder]})" <<<"$header"; then
      echo "platform header outside platform/: $line"
      status=1
    fi
  done < <(grep -rnE "^#include <($os_headers)" "$folder" --include='*.h' --include='*.cpp' || true)
done
exit $status
