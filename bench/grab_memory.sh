#!/usr/bin/env bash
# Peak memory of a grab whose page links five large data bodies (and five large HTML
# bodies), served by tests/servers/httpd.py on loopback. Bodies that are stored stream to
# their files; only the start of an HTML page is kept for the link scan, so the peak
# stays far below the sum of the bodies (goal: under 200 MB).
# Needs a build (./scripts/build.sh) and /usr/bin/time, g++, python3.
# Usage: bench/grab_memory.sh [megabytes per body]   (default 200)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mb=${1:-200}
build="$root/build"
[[ -f "$build/components/downloader/libquillmoor_components_downloader.a" ]] || {
  echo "build first: ./scripts/build.sh" >&2; exit 1; }
source "$root/bench/lib.sh"

g++ -std=c++20 -O2 -fPIC -I"$root" "$root/bench/grab_tool.cpp" -o "$work/grab_tool" \
  "$build/components/downloader/libquillmoor_components_downloader.a" \
  "$build/platform/libquillmoor_platform_core.a" \
  $(pkg-config --cflags --libs Qt6Core libcurl gumbo)

mkdir -p "$work/site"
bytes=$((mb * 1024 * 1024))
{
  echo "<html><body>"
  for i in 1 2 3 4 5; do echo "<a href='/__big/$((bytes + i))'>data $i</a>"; done
  for i in 1 2 3 4 5; do echo "<a href='big$i.html'>page $i</a>"; done
  echo "</body></html>"
} > "$work/site/index.html"
for i in 1 2 3 4 5; do
  python3 -c "import sys; sys.stdout.write('<html><body>' + '<p>x</p>' * ($bytes // 8 // 20))" > "$work/site/big$i.html"
done
bench_peer port python3 "$root/tests/servers/httpd.py" "$work/site"

/usr/bin/time -f '%M' -o "$work/rss" "$work/grab_tool" "http://127.0.0.1:$port/" "$work/out" 0 all >/dev/null
peak_kb=$(cat "$work/rss")
stored=$(du -sm "$work/out" | cut -f1)
printf 'five %d MB data bodies and five %d MB pages: %d MB stored, peak memory %d MB\n' \
  "$mb" "$((mb / 20))" "$stored" "$((peak_kb / 1024))"
