#!/usr/bin/env bash
# Fetches the polygon library's source (Debian package libpolyclipping-dev)
# into a folder, for builds that have no Debian binary of it (the Windows
# cross build). Prints the folder holding clipper.cpp; pass that to CMake as
# TRELLAN_CLIPPER_SOURCE_DIR. Never writes into the repository.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 DEST_DIR" >&2
  exit 2
fi
mkdir -p "$1"
dest=$(cd "$1" && pwd)

find_source() {
  find "$dest" -path '*/cpp/clipper.cpp' -print 2>/dev/null | head -n 1
}

found=$(find_source)
if [ -z "$found" ]; then
  # Source packages need a deb-src entry; derive one from the machine's own
  # Debian entry rather than naming any mirror here.
  if ! grep -rqsE '^[[:space:]]*(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
      sed -E 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
        > /etc/apt/sources.list.d/trellan-deb-src.sources
    elif [ -f /etc/apt/sources.list ]; then
      sed -nE 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list \
        > /etc/apt/sources.list.d/trellan-deb-src.list
    else
      echo "clipper-source: no Debian sources entry to derive a deb-src entry from" >&2
      exit 1
    fi
    apt-get update -qq >&2
  fi
  command -v dpkg-source >/dev/null || apt-get install -y -qq dpkg-dev >&2
  (cd "$dest" && apt-get source -qq libpolyclipping-dev >&2)
  found=$(find_source)
fi

if [ -z "$found" ]; then
  echo "clipper-source: clipper.cpp not found after fetching into $dest" >&2
  exit 1
fi
dirname "$found"
