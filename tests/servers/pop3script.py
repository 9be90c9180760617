#!/usr/bin/env python3
# A scripted POP3 server for replies real servers do not give on demand.
# Usage: pop3script.py <mode> [<log>], mode one of:
#   short-uidl     two messages, but UIDL lists only the first
#   no-uidl        UIDL is refused
#   cut            the second message's RETR reply breaks off mid-message
#   dup-uidl       both messages have the same unique id
#   reversed-uidl  the UIDL lines come last message first
#   endless        the second message's RETR reply never ends (lines until the client leaves)
#   long-line      the second message's RETR reply is one line that never ends
# With <log>, each QUIT appends the numbers of the messages it deletes ("QUIT 1 2").
# Any user and password are accepted. Prints "READY <port>", serves one client at a time.
import socket, sys

mode = sys.argv[1]
log = sys.argv[2] if len(sys.argv) > 2 else None
messages = [b"Subject: one\r\n\r\nfirst\r\n", b"Subject: two\r\n\r\nsecond\r\n"]
srv = socket.socket()
srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
srv.bind(("127.0.0.1", 0))
srv.listen(1)
print("READY %d" % srv.getsockname()[1], flush=True)
while True:
    conn, _ = srv.accept()
    f = conn.makefile("rb")
    conn.sendall(b"+OK scripted\r\n")
    deleted = set()
    for raw in f:
        cmd = raw.strip().split(b" ")
        verb = cmd[0].upper()
        if verb in (b"USER", b"PASS", b"NOOP"):
            conn.sendall(b"+OK\r\n")
        elif verb == b"DELE":
            deleted.add(int(cmd[1]))
            conn.sendall(b"+OK\r\n")
        elif verb == b"STAT":
            conn.sendall(b"+OK %d 100\r\n" % len(messages))
        elif verb == b"UIDL":
            if mode == "no-uidl":
                conn.sendall(b"-ERR UIDL not supported here\r\n")
            else:
                ids = messages[:1] if mode == "short-uidl" else messages
                lines = [b"%d %s\r\n" % (i + 1, b"same" if mode == "dup-uidl" else b"id%d" % (i + 1)) for i in range(len(ids))]
                if mode == "reversed-uidl":
                    lines.reverse()
                conn.sendall(b"+OK\r\n" + b"".join(lines) + b".\r\n")
        elif verb == b"RETR":
            n = int(cmd[1])
            if mode == "cut" and n == 2:
                conn.sendall(b"+OK\r\nSubject: two\r\n\r\nsec")
                break
            if mode in ("endless", "long-line") and n == 2:
                conn.sendall(b"+OK\r\nSubject: two\r\n\r\n")
                chunk = (b"x" * 1000 + b"\r\n") * 64 if mode == "endless" else b"x" * 65536
                try:
                    while True:
                        conn.sendall(chunk)
                except OSError:
                    break
                break
            conn.sendall(b"+OK\r\n" + messages[n - 1] + b".\r\n")
        elif verb == b"QUIT":
            if log:
                with open(log, "a") as out:
                    out.write("QUIT" + "".join(" %d" % n for n in sorted(deleted)) + "\n")
            conn.sendall(b"+OK bye\r\n")
            break
        else:
            conn.sendall(b"-ERR unknown\r\n")
    f.close()
    conn.close()
