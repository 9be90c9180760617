#!/usr/bin/env bash
# Start-up and memory benchmark, Quillmoor beside Falkon in the same run:
#   1. time from process start to the first page's load event;
#   2. memory with one loaded tab, then with ten: the proportional set size (PSS, from
#      /proc/<pid>/smaps_rollup) of the browser and every process descended from it, so
#      memory shared between its processes is counted once.
# Both browsers get the same work: a fresh profile, the first page at start (Quillmoor's
# most recent typed address, Falkon's command line), then nine more pages, each handed to
# the running browser by a second invocation with the address, which opens it in a new
# tab: ten separate, unrelated tabs (no opener). Falkon's profile makes it load background
# tabs at once. Falkon finds its running instance over D-Bus: the run has a session bus
# of its own. Runs BENCH_RUNS times (default 3), the browsers taking
# turns; prints the medians and the ratios Quillmoor / Falkon.
# Runs under xvfb-run when no display is set. Needs falkon and dbus-run-session
# (scripts/install-deps.sh --bench). QUILLMOOR_BIN runs another build of Quillmoor.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [[ -z "${DISPLAY:-}" ]]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
if [[ -z "${QUILLMOOR_BENCH_BUS:-}" ]]; then
  QUILLMOOR_BENCH_BUS=1 exec dbus-run-session -- "$0" "$@"
fi
export QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu
[[ $(id -u) -eq 0 ]] && export QTWEBENGINE_DISABLE_SANDBOX=1
command -v falkon > /dev/null || { echo "falkon is not installed (scripts/install-deps.sh --bench)" >&2; exit 1; }
runs=${BENCH_RUNS:-3}
source "$root/bench/lib.sh"
trap 'kill $(jobs -p) 2>/dev/null || true; bench_cleanup' EXIT # the browsers and page servers too

# A page server that notes when a page has finished loading (its onload asks /loaded).
cat > "$work/server.py" <<'PY'
import http.server, socketserver, sys, time
log = open(sys.argv[1], "a", buffering=1)
PAGE = b"""<html><head><title>Bench</title></head><body><h1>Bench page</h1>
<p>A page of the start-up benchmark.</p>
<script>window.onload = function () { fetch('/loaded'); };</script></body></html>"""
class H(http.server.BaseHTTPRequestHandler):
    def log_message(self, *a): pass
    def do_GET(self):
        if self.path.startswith('/loaded'):
            log.write("%f\n" % time.time())
            body = b""
        else:
            body = PAGE
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
class S(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
s = S(("127.0.0.1", 0), H)
print(s.server_address[1], flush=True)
s.serve_forever()
PY

tree_pss_kb() { # PSS of a process and all its descendants, in KiB
  local pids="$1" all="$1" next
  while [[ -n "$pids" ]]; do
    next=$(for p in $pids; do pgrep -P "$p" || true; done | tr '\n' ' ')
    all="$all $next"; pids=$(echo "$next" | xargs)
  done
  for p in $all; do cat "/proc/$p/smaps_rollup" 2>/dev/null || true; done | awk '/^Pss:/ {s += $2} END {print s + 0}'
}

wait_loads() { # wait until the log has $2 lines (at most $3 tenths of a second, default 600)
  for _ in $(seq "${3:-600}"); do
    [[ $(wc -l < "$1") -ge $2 ]] && return 0
    sleep 0.1
  done
  echo "timed out waiting for page loads ($(wc -l < "$1") of $2)" >&2; return 1
}

# Sets FIRST (seconds to the first load event), PSS1 (KiB, one tab), PSS10 (KiB, ten tabs)
# and LOADED (pages loaded).
run() { # name, run number
  local name=$1 n=$2
  local log="$work/$name-$n.log"; : > "$log"
  python3 "$work/server.py" "$log" > "$work/$name-$n.port" &
  local server=$!
  while [[ ! -s "$work/$name-$n.port" ]]; do sleep 0.05; done
  local port; port=$(cat "$work/$name-$n.port")
  local url="http://127.0.0.1:$port/page"
  local home="$work/home-$name-$n"
  launch() { # starts a fresh profile in the background and sets PID
    rm -rf "$home"
    mkdir -p "$home/.config/Quillmoor" "$home/.config/falkon/profiles/default" "$home/tmp"
    mkdir -p -m 0700 "$home/run"
    printf '[Software\\Microsoft\\Internet Explorer\\TypedURLs]\nUrl1="%s?tab=1"\n' "$url" \
      > "$home/.config/Quillmoor/HKEY_CURRENT_USER.ini"
    # Falkon: this profile, a blank start, and background tabs loaded when opened.
    printf '[Profiles]\nstartProfile=default\n' > "$home/.config/falkon/profiles/profiles.ini"
    printf '[Web-URL-Settings]\nafterLaunch=0\nhomepage=about:blank\nnewTabUrl=about:blank\n\n[Web-Browser-Settings]\nLoadTabsOnActivation=false\nCheckUpdates=false\ncheckDefaultBrowser=false\n' \
      > "$home/.config/falkon/profiles/default/settings.ini"
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
      XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/run" TMPDIR="$home/tmp" "$@" >> "$work/$name-$n.out" 2>&1 &
    PID=$!
  }
  remote() { # hands an address to the running browser
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
      XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/run" TMPDIR="$home/tmp" "$@" >> "$work/$name-$n.out" 2>&1 || true
  }
  stop() { kill "$PID" 2>/dev/null || true; wait "$PID" 2>/dev/null || true; }
  local -a cmd=(falkon)
  [[ $name == quillmoor ]] && cmd=("${QUILLMOOR_BIN:-$root/build/quillmoor}")
  local start; start=$(date +%s.%N)
  # The first page: Quillmoor's most recent typed address, Falkon's command line.
  if [[ $name == quillmoor ]]; then launch "${cmd[@]}"; else launch "${cmd[@]}" "$url?tab=1"; fi
  wait_loads "$log" 1
  FIRST=$(echo "$(head -1 "$log") - $start" | bc -l)
  sleep 3 # let the page and the engine settle
  PSS1=$(tree_pss_kb "$PID")
  # Nine more, each handed over by a second invocation that opens it in a new tab.
  for i in $(seq 2 10); do
    remote "${cmd[@]}" "$url?tab=$i"
    wait_loads "$log" "$i" 300 || true
  done
  sleep 3
  LOADED=$(wc -l < "$log")
  PSS10=$(tree_pss_kb "$PID")
  stop
  kill "$server" 2>/dev/null || true
}


for n in $(seq "$runs"); do
  for name in quillmoor falkon; do
    run "$name" "$n"
    echo "$FIRST $PSS1 $PSS10 $LOADED" >> "$work/$name.results"
    printf 'run %d %-9s first page %.2f s, PSS 1 tab %.1f MiB, 10 tabs %.1f MiB, %d pages loaded\n' \
      "$n" "$name" "$FIRST" "$(echo "$PSS1 / 1024" | bc -l)" "$(echo "$PSS10 / 1024" | bc -l)" "$LOADED" >&2
  done
done

col() { awk -v c="$2" '{print $c}' "$work/$1.results" | median; }
printf '%-10s %14s %16s %17s %13s\n' browser "first page (s)" "PSS 1 tab (MiB)" "PSS 10 tabs (MiB)" "pages loaded"
for name in quillmoor falkon; do
  printf '%-10s %14.2f %16.1f %17.1f %13d\n' "$name" "$(col "$name" 1)" "$(echo "$(col "$name" 2) / 1024" | bc -l)" \
    "$(echo "$(col "$name" 3) / 1024" | bc -l)" "$(col "$name" 4)"
done
printf 'ratio Quillmoor/Falkon (medians of %d runs): start %.2f, memory 1 tab %.2f, memory 10 tabs %.2f\n' "$runs" \
  "$(echo "$(col quillmoor 1) / $(col falkon 1)" | bc -l)" "$(echo "$(col quillmoor 2) / $(col falkon 2)" | bc -l)" \
  "$(echo "$(col quillmoor 3) / $(col falkon 3)" | bc -l)"
