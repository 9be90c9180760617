#!/usr/bin/env bash
# Peak memory of the mail client for large data: receiving one 60 MB message from Dovecot
# on loopback into the store, loading a store of 20,000 messages (about 5 KB each), and
# loading a 10 MB store of empty records. Prints resident memory at start, its peak, the
# data size and the ratio (peak less start) / data. Not part of ctest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" --target mail_bench >/dev/null
bench="$root/build/tests/mail/mail_bench"
source "$root/bench/lib.sh"
chmod 0755 "$work"
report() { # label, then "<start> <peak> <data> <count>"
  awk -v label="$1" '{printf "%-32s start %6.1f MB  peak %7.1f MB  data %6.1f MB  ratio %.2f\n", label, $1, $2, $3, ($2 - $1) / $3}'
}

bench_peer port "$root/tests/servers/pop3d.sh" "$work/srv" bench secret
python3 - "$work/srv/mail/bench/new/big.bench" <<'PY'
import base64, os, sys
path = sys.argv[1]
with open(path, "w", newline="") as f:
    f.write("From: bench@example.org\r\nTo: bench@example.org\r\nSubject: big\r\nMIME-Version: 1.0\r\n"
            'Content-Type: multipart/mixed; boundary="b"\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\nhello\r\n'
            '--b\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; filename="big.bin"\r\n'
            "Content-Transfer-Encoding: base64\r\n\r\n")
    chunk = os.urandom(57 * 1000)
    for _ in range(int(60e6 / 77000)):
        f.write(base64.encodebytes(chunk).decode().replace("\n", "\r\n"))
    f.write("--b--\r\n")
os.chmod(path, 0o666)
PY
"$bench" peak-pop3 "$port" bench secret "$work" | report "receive one 60 MB message"

"$bench" peak-save 20000 "$work/store.dat"
"$bench" peak-load "$work/store.dat" | report "load 20,000 messages"

"$bench" peak-save 350000 "$work/empty.dat" empty
"$bench" peak-load "$work/empty.dat" | report "load 10 MB of empty records"

"$bench" peak-save 5000000 "$work/lines.dat" emptylines
"$bench" peak-load "$work/lines.dat" | report "load 10 MB of empty lines"
