#!/usr/bin/env bash
# Responsiveness of the tool windows during long work: the longest time the window's event
# loop goes without running (a zero-interval timer probe) while
#   - the FTP window downloads a 200 MB file from vsftpd,
#   - the mail window receives 1,000 messages from Dovecot into an empty store,
#   - the grabber grabs a 1,000-page site from nginx,
#   - the RSS reader fetches and lists a 16 MB feed from nginx.
# Goal: every worst stall under 50 ms. Each case runs RESPONSIVE_RUNS times (default 3);
# the worst stall of each run and their median are printed. "wall" is the longest gap as
# it was; "own" takes off the time the thread spent waiting for a processor that other
# programs held (the kernel's count), which on a shared machine is most of a long gap.
# Windows run offscreen.
# Not part of ctest. Usage: bench/responsive.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[[ -n "${RESPONSIVE_BIN:-}" ]] || "$root/scripts/build.sh" --target responsive_bench >/dev/null
bench=${RESPONSIVE_BIN:-"$root/build/bench/responsive_bench"}  # another build, to compare
runs=${RESPONSIVE_RUNS:-3}
export QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu
command -v nginx >/dev/null || PATH="$PATH:/usr/sbin"

source "$root/bench/lib.sh"
chmod 755 "$work"

# Data: a 200 MB file, 1,000 messages, a 1,000-page site and a 16 MB feed.
mkdir -p "$work/ftp/pub" "$work/site"
head -c $((200 * 1024 * 1024)) /dev/urandom >"$work/ftp/pub/big.bin"
bench_peer ftp_port "$root/tests/servers/vsftpd.sh" "$work/ftp"
bench_peer pop_port "$root/tests/servers/pop3d.sh" "$work/pop" bench secret
python3 - "$work/pop/mail/bench/new" "$work/site" <<'PY'
import os, sys
mail, site = sys.argv[1], sys.argv[2]
body = "\r\n".join("Line %d of a benchmark message, plain text to fill it up." % i for i in range(80))
for n in range(1000):
    path = os.path.join(mail, "%05d.bench" % n)
    with open(path, "w", newline="") as f:
        f.write("From: bench@example.org\r\nTo: bench@example.org\r\nSubject: message %d\r\n"
                "Content-Type: text/plain\r\n\r\n%s\r\n" % (n, body))
    os.chmod(path, 0o666)
with open(os.path.join(site, "logo.png"), "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + b"p" * 2048)
for i in range(1000):
    links = "".join(f'<li><a href="p{c}.html">page {c}</a></li>' for c in range(5 * i + 1, 5 * i + 6) if c < 1000)
    name = "index.html" if i == 0 else f"p{i}.html"
    with open(os.path.join(site, name), "w") as f:
        f.write(f"<html><head><title>Page {i}</title></head><body><h1>Page {i}</h1>"
                f"<img src=\"logo.png\"><ul>{links}</ul><p>{'text ' * 400}</p></body></html>")
# A feed of just under 16 MB: items with a title, a date, a link and a description.
with open(os.path.join(site, "feed.xml"), "w") as f:
    f.write('<?xml version="1.0" encoding="utf-8"?>\n<rss version="2.0"><channel><title>Bench</title>'
            '<link>http://example.org/</link><description>A large feed</description>\n')
    size, n = f.tell(), 0
    while size < 16 * 1024 * 1024 - 2048:
        item = (f"<item><title>Item {n}: a headline of some length</title><link>http://example.org/{n}</link>"
                f"<pubDate>Sat, 12 Dec 2026 10:00:00 GMT</pubDate><description>{'words of the item ' * 20}"
                f"</description></item>\n")
        f.write(item); size += len(item); n += 1
    f.write("</channel></rss>\n")
PY
bench_nginx http_port

case_run() {  # label args...
  local label=$1; shift
  local own=() wall=() secs=() line what
  for r in $(seq 1 "$runs"); do
    rm -rf "$work/run"; mkdir -m 700 -p "$work/run"
    echo "== $label" >>"$work/driver.log"
    line=$(cd "$work/run" && HOME="$work/run" XDG_RUNTIME_DIR="$work/run" "$bench" "$@" 2>>"$work/driver.log") ||
      { echo "$label failed:" >&2; tail -5 "$work/driver.log" >&2; exit 1; }
    own+=("$(awk '{print $1}' <<<"$line")")
    wall+=("$(awk '{print $2}' <<<"$line")")
    secs+=("$(awk '{print $3}' <<<"$line")")
    what=$(cut -d' ' -f4- <<<"$line")
  done
  printf '%-12s %10.1f %10.1f %8.2f   own: %s   wall: %s   (%s)\n' "$label" \
    "$(printf '%s\n' "${own[@]}" | median)" "$(printf '%s\n' "${wall[@]}" | median)" \
    "$(printf '%s\n' "${secs[@]}" | median)" "${own[*]}" "${wall[*]}" "$what"
}
printf 'worst stall of the event loop in ms, median of %d runs (goal: under 50 ms)\n' "$runs"
printf '%-12s %10s %10s %8s\n' "" "own" "wall" "took s"
case_run "FTP 200 MB" ftp "$ftp_port" big.bin
case_run "POP3 1,000" pop3 "$pop_port" bench secret
case_run "grab 1,000" grab "http://127.0.0.1:$http_port/" 6 "$work/run/grab"
case_run "feed 16 MB" feed "http://127.0.0.1:$http_port/feed.xml"
[[ -n "${RESPONSIVE_TRACE:-}" ]] && cat "$work/driver.log" >&2
true
