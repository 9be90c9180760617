#!/usr/bin/env bash
# Loopback DNS server for tests: dnsmasq answering only from a given hosts file.
#
# Usage: dnsmasq.sh HOSTS [PORT [DNSMASQ-OPTION...]]   (PORT 0 or absent: a free port)
# Answers names and reverse look-ups of the addresses in HOSTS; every other name under
# "test" and every other reverse name under 10.in-addr.arpa is answered "no such name";
# nothing is forwarded anywhere. Further options (--ptr-record=... for extra reverse names)
# go to dnsmasq. Prints "READY <port>" once it answers, and stays in the foreground until killed.
set -euo pipefail
hosts=$(realpath "$1")
port=${2:-0}
shift $(($# < 2 ? $# : 2))
if [[ "$port" == 0 ]]; then
  port=$(python3 -c 'import socket; s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
fi
/usr/sbin/dnsmasq --keep-in-foreground --conf-file=/dev/null --pid-file= --user=root \
  --port="$port" --listen-address=127.0.0.1 --bind-interfaces --no-resolv --no-hosts --no-poll \
  --addn-hosts="$hosts" --local=/test/ --local=/10.in-addr.arpa/ --log-facility=/dev/null "$@" &
pid=$!
trap 'kill $pid 2>/dev/null' EXIT TERM INT
# Ready when it answers a query for a name it does not know.
probe="import socket; s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM); s.settimeout(0.2)
s.sendto(bytes.fromhex('1234010000010000000000000570726f62650474657374000001 0001'.replace(' ','')),('127.0.0.1',$port))
s.recv(512)"
for _ in $(seq 1 200); do
  if python3 -c "$probe" 2>/dev/null; then
    echo "READY $port"
    wait $pid
    exit $?
  fi
  kill -0 $pid 2>/dev/null || { echo "dnsmasq exited" >&2; exit 1; }
  sleep 0.05
done
echo "dnsmasq did not start" >&2
exit 1
