#!/usr/bin/env bash
# The mail store of 20,000 messages (about 5 KB each, about 107 MB), beside its peers in the
# same run:
#   save  - the store written atomically and durably, against `cp` of the same file plus
#           `sync` of the copy (the copy's data on disk);
#   load  - the store read into memory (GB/s), against `cat` of the file to /dev/null;
#   open  - the mail window opened over the store and its message list first painted:
#           the store's load and the window's own time.
# Runs BENCH_RUNS times (default 5) and prints the medians and the ratios.
# MAILSTORE_BENCH_COUNT changes the number of messages. Runs under xvfb-run when no
# display is set. Not part of ctest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [[ -z "${DISPLAY:-}" ]]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
export QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu
[[ $(id -u) -eq 0 ]] && export QTWEBENGINE_DISABLE_SANDBOX=1
"$root/scripts/build.sh" --target mail_bench mail_window_bench >/dev/null
bench="$root/build/tests/mail"
count=${MAILSTORE_BENCH_COUNT:-20000}
runs=${BENCH_RUNS:-5}
source "$root/bench/lib.sh"
export XDG_RUNTIME_DIR="$work/run" TMPDIR="$work"
mkdir -p -m 0700 "$work/run"


for n in $(seq "$runs"); do
  rm -f "$work"/*.dat
  # Ours: save and load (prints "save|load <s> <MB> <CPU s>").
  "$bench/mail_bench" store "$count" "$work" > "$work/ours"
  read -r _ save mb _ < <(grep '^save' "$work/ours")
  read -r _ load _ load_cpu < <(grep '^load' "$work/ours")
  # The peers on the same bytes.
  t=$(now); cp "$work/messages.dat" "$work/copy.dat"; sync "$work/copy.dat"; cp_sync=$(echo "$(now) - $t" | bc -l)
  t=$(now); cat "$work/messages.dat" > /dev/null; cat_read=$(echo "$(now) - $t" | bc -l)
  # The window over the saved store (prints "<load s> <window s> <rows>").
  read -r wload window rows < <("$bench/mail_window_bench" "$work" 2>/dev/null)
  echo "$save $load $cp_sync $cat_read $wload $window $mb $rows $load_cpu" >> "$work/results"
  printf 'run %d: save %.3f s, cp+sync %.3f s, load %.3f s (CPU %.3f s), cat %.3f s, window: load %.3f s + window %.3f s (%d rows)\n' \
    "$n" "$save" "$cp_sync" "$load" "$load_cpu" "$cat_read" "$wload" "$window" "$rows" >&2
done

col() { awk -v c="$1" '{print $c}' "$work/results" | median; }
mb=$(col 7)
save=$(col 1) load=$(col 2) cp_sync=$(col 3) cat_read=$(col 4) wload=$(col 5) window=$(col 6) load_cpu=$(col 9)
printf 'store: %d messages, %.1f MB; medians of %d runs\n' "$count" "$mb" "$runs"
printf '%-34s %8s %10s\n' work seconds MB/s
printf '%-34s %8.3f %10.1f\n' "save (atomic, durable)" "$save" "$(echo "$mb / $save" | bc -l)"
printf '%-34s %8.3f %10.1f\n' "cp + sync of the same bytes" "$cp_sync" "$(echo "$mb / $cp_sync" | bc -l)"
printf '%-34s %8.3f %10.1f\n' "load" "$load" "$(echo "$mb / $load" | bc -l)"
printf '%-34s %8.3f %10.1f\n' "cat of the file" "$cat_read" "$(echo "$mb / $cat_read" | bc -l)"
printf '%-34s %8.3f\n' "window: store load" "$wload"
printf '%-34s %8.3f\n' "window: built, shown, list painted" "$window"
printf 'ratio save speed / cp+sync speed: %.2f (goal >= 0.7)\n' "$(echo "$cp_sync / $save" | bc -l)"
printf 'load speed: %.2f GB/s (goal >= 1); %.2f GB/s of CPU time\n' "$(echo "$mb / $load / 1000" | bc -l)" \
  "$(echo "$mb / $load_cpu / 1000" | bc -l)"
printf 'window open: %.3f s of its own, %.3f s with the store load (goal < 0.3 s)\n' "$window" "$(echo "$wload + $window" | bc -l)"
