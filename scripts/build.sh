#!/usr/bin/env bash
# Configures (once) and builds into build/; the program lands at build/quillmoor.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export CCACHE_BASEDIR="$root"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
# Share compiled objects between checkouts in different folders (worktrees, CI clones):
# without this, debug builds hash the working folder and never hit another checkout's objects.
export CCACHE_NOHASHDIR=true
if [[ ! -f "$root/build/build.ninja" ]]; then
  cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$root/build" "$@"
