#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
cd "$root/build"
ctest --output-on-failure --timeout 600 "$@"
# A smoke run of every fuzz target (a few seconds each) when the whole suite was asked for;
# QUILLMOOR_SKIP_FUZZ=1 leaves it out.
if (($# == 0)) && [[ -z "${QUILLMOOR_SKIP_FUZZ:-}" ]]; then
  "$root/fuzz/run.sh" "${QUILLMOOR_FUZZ_SECONDS:-5}"
fi
