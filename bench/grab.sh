#!/usr/bin/env bash
# Crawls a generated 1,000-page site served by nginx on loopback, with Quillmoor's
# multi-downloader and with `wget --recursive` at the same depth, side by side in turns,
# GRAB_RUNS times (default 5), and prints the median wall times, our time as a ratio to
# wget's (goal: at most 0.70) and whether both stored the same pages. Run twice: at
# loopback speed, and with a delay before every answer standing in for a real network's
# latency (nginx's echo module, libnginx-mod-http-echo). Quillmoor syncs every stored file
# to disk before it reports it; wget does not. Needs a build (./scripts/build.sh) and
# nginx, wget, g++. Not part of ctest.
# Usage: bench/grab.sh [pages] [delay_ms]   (default 1000 pages, 10 ms)
#        GRAB_TOOL=path runs another build of bench/grab_tool.cpp, to compare.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
pages=${1:-1000}
delay_ms=${2:-10}
build="$root/build"
[[ -f "$build/components/downloader/libquillmoor_components_downloader.a" ]] || {
  echo "build first: ./scripts/build.sh" >&2; exit 1; }
command -v nginx >/dev/null || PATH="$PATH:/usr/sbin"
for tool in nginx wget g++ python3; do command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }; done

source "$root/bench/lib.sh"
chmod 755 "$work"

# The grab tool, linked against the built libraries.
if [[ -n "${GRAB_TOOL:-}" ]]; then
  cp "$GRAB_TOOL" "$work/grab_tool"
else
  g++ -std=c++20 -O2 -fPIC -I"$root" "$root/bench/grab_tool.cpp" -o "$work/grab_tool" \
    "$build/components/downloader/libquillmoor_components_downloader.a" \
    "$build/platform/libquillmoor_platform_core.a" \
    $(pkg-config --cflags --libs Qt6Core libcurl gumbo)
fi
runs=${GRAB_RUNS:-5}

# The site: page i links to pages 5i+1 .. 5i+5 and to one shared image, so every page
# is reached within a few levels.
python3 - "$work/site" "$pages" <<'PY'
import os, sys
site, n = sys.argv[1], int(sys.argv[2])
os.makedirs(site)
with open(os.path.join(site, "logo.png"), "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + b"p" * 2048)
for i in range(n):
    links = "".join(f'<li><a href="p{c}.html">page {c}</a></li>' for c in range(5 * i + 1, 5 * i + 6) if c < n)
    body = f"<h1>Page {i}</h1><img src=\"logo.png\"><ul>{links}</ul><p>{'text ' * 400}</p>"
    name = "index.html" if i == 0 else f"p{i}.html"
    with open(os.path.join(site, name), "w") as f:
        f.write(f"<html><head><title>Page {i}</title></head><body>{body}</body></html>")
PY
depth=0
reach=1; total=1
while (( total < pages )); do reach=$((reach * 5)); total=$((total + reach)); depth=$((depth + 1)); done

echo_module=/usr/lib/nginx/modules/ngx_http_echo_module.so
if [[ -f "$echo_module" ]]; then
  load="load_module $echo_module;"
  slow="location ~ ^/slow(/.*)\$ { set \$rest \$1; echo_sleep $(printf "%.3f" "$(echo "$delay_ms / 1000" | bc -l)"); echo_exec \$rest; }"
else
  load=""; slow=""
  echo "no nginx echo module (libnginx-mod-http-echo): the delayed run is skipped" >&2
fi
bench_nginx port "$slow" "$load"

# Name and size of every stored page and image, with the root page under one name.
stored() { (cd "$1" && find . -type f -printf '%P %s\n' | sed -e 's|index.html* |index |' | sort); }
ours() {  # prefix
  rm -rf "$work/quillmoor"; sync
  local t0; t0=$(now)
  "$work/grab_tool" "http://127.0.0.1:$port$1/" "$work/quillmoor" $((depth + 1)) >/dev/null
  echo "$(now) - $t0" | bc -l
}
theirs() {  # prefix
  rm -rf "$work/wget"; sync
  local t0; t0=$(now)
  wget --quiet --recursive --level="$depth" --no-host-directories --directory-prefix="$work/wget" \
    "http://127.0.0.1:$port$1/" || true
  echo "$(now) - $t0" | bc -l
}
run() {  # prefix label
  local prefix=$1 label=$2 r
  : >"$work/t.ours"; : >"$work/t.wget"
  for r in $(seq 1 "$runs"); do
    if (( r % 2 )); then ours "$prefix" >>"$work/t.ours"; theirs "$prefix" >>"$work/t.wget"
    else theirs "$prefix" >>"$work/t.wget"; ours "$prefix" >>"$work/t.ours"; fi
  done
  local q w same=no
  q=$(median <"$work/t.ours"); w=$(median <"$work/t.wget")
  [[ "$(stored "$work/quillmoor")" == "$(stored "$work/wget")" ]] && same=yes
  printf '%-28s %9.3f %9.3f %10.2f   %s (%d files)\n' "$label" "$q" "$w" "$(echo "$q / $w" | bc -l)" \
    "$same" "$(find "$work/quillmoor" -type f | wc -l)"
}
printf 'pages %d, depth %d, median of %d runs\n' "$pages" "$depth" "$runs"
printf '%-28s %9s %9s %10s   %s\n' "" "ours s" "wget s" "ours/wget" "same pages stored"
run "" "loopback, no delay"
[[ -n "$slow" ]] && run "/slow" "loopback, $delay_ms ms per request"
