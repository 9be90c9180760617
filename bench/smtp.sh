#!/usr/bin/env bash
# Sending 200 stored messages (about 5 KB each) to an SMTP server on loopback (aiosmtpd,
# tests/servers/smtpd.py, with log-on), beside curl sending the same messages over one
# connection in one run. Two figures of ours:
#   engine  - the SMTP client over one connection: one log-on, one transaction a message;
#   window  - the records sent one by one the way the mail window sends a record, each
#             with its own connection, log-on and farewell (as the mail window must).
# The programs run in turns, SMTP_BENCH_RUNS times (default 5); medians are printed with our
# time as a ratio to curl's (goal for the engine: at most 1.00). Not part of ctest.
# Usage: bench/smtp.sh   (SMTP_BENCH_COUNT to change the number of messages)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[[ -n "${SMTP_BENCH_BIN:-}" ]] || "$root/scripts/build.sh" --target smtp_bench >/dev/null
bench=${SMTP_BENCH_BIN:-"$root/build/bench/smtp_bench"}  # another build of the driver, to compare
count=${SMTP_BENCH_COUNT:-200}
runs=${SMTP_BENCH_RUNS:-5}

source "$root/bench/lib.sh"
mkdir -p "$work/msgs"
python3 - "$work/msgs" "$count" <<'PY'
import os, sys
folder, count = sys.argv[1], int(sys.argv[2])
body = "\r\n".join("Line %d of a benchmark message, plain text to fill it up." % i for i in range(80))
for n in range(count):
    with open(os.path.join(folder, "%05d.eml" % n), "w", newline="") as f:
        f.write("From: Bench <bench@example.org>\r\nTo: bench@example.org\r\nSubject: message %d\r\n"
                "Content-Type: text/plain\r\n\r\n%s\r\n" % (n, body))
PY
bench_peer port "$root/tests/servers/smtpd.py" "$work/srv" bench secret

uploads=()
for f in "$work"/msgs/*.eml; do uploads+=(-T "$f" "smtp://127.0.0.1:$port"); done
curl_run() {
  local s; s=$(now)
  curl -s -u bench:secret --mail-from bench@example.org --mail-rcpt bench@example.org "${uploads[@]}"
  echo "$(now) - $s" | bc -l
}
ours() {  # engine|stored
  local out; out=$("$bench" "$1" "$port" bench secret "$work/msgs") || { echo "driver failed" >&2; exit 1; }
  [[ "$(awk '{print $2}' <<<"$out")" == "$count" ]] || { echo "not all sent: $out" >&2; exit 1; }
  awk '{print $1}' <<<"$out"
}
: >"$work/t.curl"; : >"$work/t.engine"; : >"$work/t.stored"
for r in $(seq 1 "$runs"); do
  if (( r % 2 )); then curl_run >>"$work/t.curl"; ours engine >>"$work/t.engine"; ours stored >>"$work/t.stored"
  else ours stored >>"$work/t.stored"; ours engine >>"$work/t.engine"; curl_run >>"$work/t.curl"; fi
done
c=$(median <"$work/t.curl"); e=$(median <"$work/t.engine"); s=$(median <"$work/t.stored")
printf '%d messages, median of %d runs\n' "$count" "$runs"
printf '%-40s %7.3f s\n' "curl, one connection" "$c"
printf '%-40s %7.3f s   ours/curl %.2f\n' "engine, one connection" "$e" "$(echo "$e / $c" | bc -l)"
printf '%-40s %7.3f s   ours/curl %.2f\n' "window's sending, a connection each" "$s" "$(echo "$s / $c" | bc -l)"
