# Shared by the bench/ scripts; source it after `set -euo pipefail`. It makes the work
# folder `work`, removed on exit together with every process listed in `bench_pids` (a
# process group is stopped whole), and gives `now`, `median` and `bench_peer`.

work=$(mktemp -d)
bench_pids=()
bench_cleanup() {
  local p
  for p in "${bench_pids[@]}"; do kill -- -"$p" 2>/dev/null || kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap bench_cleanup EXIT

now() { date +%s.%N; }

# The median of the numbers on standard input, one a line.
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# bench_peer VAR COMMAND...: starts a server that prints "READY <port>" when it listens
# (those of tests/servers/), in a process group of its own stopped on exit, and sets VAR to
# its port. Exits with the server's log when it does not come up within 15 s.
bench_peer() {
  # Locals carry a prefix: printf -v would set a local of the caller's name instead.
  local _bp_var=$1 _bp_ready="$work/peer${#bench_pids[@]}.ready" _bp_port _bp_try
  shift
  setsid "$@" >"$_bp_ready" 2>"$_bp_ready.log" &
  bench_pids+=($!)
  for _bp_try in $(seq 1 150); do grep -q READY "$_bp_ready" 2>/dev/null && break; sleep 0.1; done
  _bp_port=$(awk '/READY/ {print $2}' "$_bp_ready")
  [[ -n "$_bp_port" ]] || { echo "$(basename "$1") did not start" >&2; cat "$_bp_ready.log" >&2; exit 1; }
  printf -v "$_bp_var" '%s' "$_bp_port"
}

# bench_nginx VAR [SERVER-LINES] [MAIN-LINES]: serves $work/site with nginx on a free
# loopback port (stopped on exit) and sets VAR to the port once it answers. SERVER-LINES go
# into the server block, MAIN-LINES before everything (load_module).
bench_nginx() {
  local _bn_var=$1 _bn_server=${2:-} _bn_main=${3:-} _bn_port _bn_try
  command -v nginx >/dev/null || PATH="$PATH:/usr/sbin"
  _bn_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  cat >"$work/nginx.conf" <<CONF
$_bn_main
worker_processes 2;
daemon off;
pid $work/nginx.pid;
error_log $work/nginx.error;
events { worker_connections 512; }
http {
  access_log off;
  types { text/html html; image/png png; application/rss+xml xml; }
  server {
    listen 127.0.0.1:$_bn_port; root $work/site; index index.html;
    $_bn_server
  }
}
CONF
  setsid nginx -c "$work/nginx.conf" -p "$work" &
  bench_pids+=($!)
  for _bn_try in $(seq 1 100); do curl -sf "http://127.0.0.1:$_bn_port/" >/dev/null && break; sleep 0.1; done
  printf -v "$_bn_var" '%s' "$_bn_port"
}
