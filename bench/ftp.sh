#!/usr/bin/env bash
# FTP throughput beside curl and lftp, against vsftpd on loopback: download and upload of
# a 200 MB file and the long listing of a 5,000-file directory, in active and in passive
# mode. Each program's session is timed: log-on, the operation, log-off. Our driver times
# its session itself; a peer's whole run is timed less the time the program takes to start
# and exit without a session, measured right before it (so no one pays for loading
# libraries). The three
# run side by side, in turns, FTP_BENCH_RUNS times (default 5; listings three times as
# often); the medians are printed
# with our time as a ratio to the faster peer's (at most 1.00: at least as fast as the
# best of them). Then FTP_BENCH_STALL_RUNS (default 100) short passive sessions of ours
# and of curl: the slowest, and how many stalled past half a second. Not part of ctest.
# Usage: bench/ftp.sh   (FTP_BENCH_MB, FTP_BENCH_FILES, FTP_BENCH_RUNS,
#                        FTP_BENCH_STALL_RUNS to change the sizes)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[[ -n "${FTP_BENCH_BIN:-}" ]] || "$root/scripts/build.sh" --target ftp_bench >/dev/null
bench=${FTP_BENCH_BIN:-"$root/build/tests/components/ftp/ftp_bench"}  # another build of the driver, to compare
size_mb=${FTP_BENCH_MB:-200}
files=${FTP_BENCH_FILES:-5000}
runs=${FTP_BENCH_RUNS:-5}

source "$root/bench/lib.sh"
mkdir -p "$work/srv/pub/many" "$work/local"
head -c $((size_mb * 1024 * 1024)) /dev/urandom >"$work/srv/pub/big.bin"
cp "$work/srv/pub/big.bin" "$work/local/up.bin"
(cd "$work/srv/pub/many" && seq -f "file-%05g.txt" 1 "$files" | xargs touch)

bench_peer port "$root/tests/servers/vsftpd.sh" "$work/srv"
url="ftp://127.0.0.1:$port"
cd "$work/local"

# Seconds a command takes; its output is checked by the caller's expectations only.
timed() { local s; s=$(now); "$@" >"$work/out" || { echo "failed: $*" >&2; cat "$work/out" >&2; exit 1; }; echo "$(now) - $s" | bc -l; }

# What starting and ending a peer costs without a session, measured beside each of its runs
# (the machine's load drifts) and taken off that run.
startup() {  # tool
  case "$1" in
    curl) timed curl -s file:///dev/null ;;
    lftp) timed lftp -c "set net:max-retries 1; bye" ;;
  esac
}
run_tool() {  # tool mode op remote local
  local tool=$1 mode=$2 op=$3 remote=$4 local=$5 whole start
  if [[ "$tool" != ours ]]; then
    start=$(startup "$tool")
    whole=$(run_session "$@")
    echo "$whole - $start" | bc -l
  else
    run_session "$@"
  fi
}
run_session() {  # tool mode op remote local
  local tool=$1 mode=$2 op=$3 remote=$4 local=$5
  rm -f "$work/local/down.bin" "$work/srv/pub/up.bin"
  sync
  case "$tool" in
    ours) "$bench" "$port" "$mode" "$op" "$remote" "$local" | awk '{print $1}' ;;
    curl)
      local p=(); [[ "$mode" == active ]] && p=(-P -)
      case "$op" in
        get) timed curl -s "${p[@]}" -o "$local" "$url/$remote" ;;
        put) timed curl -s "${p[@]}" -T "$local" "$url/$remote" ;;
        list) timed curl -s "${p[@]}" "$url$remote/" ;;
      esac ;;
    lftp)
      local pm=on cmd; [[ "$mode" == active ]] && pm=off
      case "$op" in
        get) cmd="get $remote -o $local" ;;
        put) cmd="put $local -o $remote" ;;
        list) cmd="cls -l $remote" ;;
      esac
      timed lftp -u anonymous,bench@example.com -e "set ftp:passive-mode $pm; set net:max-retries 1; set xfer:clobber on; $cmd; bye" "$url" ;;
  esac
}

printf "%-14s %9s %9s %9s %12s\n" "medians" "ours s" "curl s" "lftp s" "ours/best"
for mode in active passive; do
  for op in get put list; do
    case "$op" in
      get) remote=pub/big.bin; local=down.bin ;;
      put) remote=pub/up.bin; local=up.bin ;;
      list) remote=/pub/many; local=- ;;
    esac
    : >"$work/t.ours"; : >"$work/t.curl"; : >"$work/t.lftp"
    tools=(ours curl lftp)
    # A listing takes a fraction of a second: three times the rounds, against the noise.
    n=$runs; [[ "$op" == list ]] && n=$((runs * 3))
    for r in $(seq 1 "$n"); do
      # A different program goes first in each round.
      for i in 0 1 2; do
        t=${tools[$(((i + r) % 3))]}
        run_tool "$t" "$mode" "$op" "$remote" "$local" >>"$work/t.$t"
      done
    done
    a=$(median <"$work/t.ours"); b=$(median <"$work/t.curl"); c=$(median <"$work/t.lftp")
    best=$(echo "if ($b < $c) $b else $c" | bc -l)
    printf "%-14s %9.3f %9.3f %9.3f %12.2f\n" "$op $mode" "$a" "$b" "$c" "$(echo "$a / $best" | bc -l)"
  done
done
rm -f "$work/local/down.bin" "$work/srv/pub/up.bin"

# Stalls: short passive listings one after another, each on a connection that has
# already done a command, as the FTP window does. Prints the slowest session and how many
# took over half a second (a lost wake-up in the client shows as a whole second). curl
# gets the same by listing twice in one run, reusing its connection. The clients run under
# strace when it is installed: it slows them as a busy machine would, which is when the
# wake-up gets lost.
stalls=${FTP_BENCH_STALL_RUNS:-100}
slow=(); command -v strace >/dev/null && slow=(strace -f -o /dev/null)
if (( stalls > 0 )); then
  mkdir -p "$work/srv/pub/few"
  touch "$work/srv/pub/few/a" "$work/srv/pub/few/b"
  : >"$work/s.ours"; : >"$work/s.curl"
  for r in $(seq 1 "$stalls"); do
    "${slow[@]}" "$bench" "$port" passive list /pub/few - | awk '{print $1}' >>"$work/s.ours"
    timed "${slow[@]}" curl -s "$url/pub/few/" "$url/pub/few/" >>"$work/s.curl"
  done
  for t in ours curl; do
    printf "%-5s %d passive sessions: slowest %.3f s, %d over 0.5 s%s\n" "$t" "$stalls" \
      "$(sort -g "$work/s.$t" | tail -1)" "$(awk '$1 > 0.5' "$work/s.$t" | wc -l)" \
      "$([[ $t == curl ]] && echo " (whole runs of two listings)")"
  done
  [[ ${#slow[@]} -gt 0 ]] && echo "(both under strace)"
fi
