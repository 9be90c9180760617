#!/usr/bin/env python3
"""Loopback HTTP server for tests: serves a folder and a few scripted behaviours.

Usage: httpd.py DOCROOT [PORT [LOGFILE]]   (PORT 0 or absent: a free port)
With LOGFILE, every request line ("GET /path") is appended to it as it arrives.
Prints "READY <port>" on stdout once it listens on 127.0.0.1.

Special paths (everything else is a file under DOCROOT; "/dir/" serves dir/index.html):
  /__slow/<ms>/<path>           waits <ms> milliseconds, then serves <path>
  /__redirect/<code>?to=<url>   answers <code> with Location: <url>
  /__status/<code>              answers <code> with a short body
  /__stall/<bytes>              sends headers announcing 1 MB, <bytes> bytes, then hangs
  /__auth/<user>/<pass>/<path>  serves <path> only with that basic authorisation
  /__echo                       answers with the request line and headers as text
  /__dated/<unixtime>/<path>    serves <path> as last modified at <unixtime>; 304 when the
                                request's If-Modified-Since is not older
  /__cut/<bytes>                announces 1 MB, sends <bytes> bytes, then closes
  /__query?<query>              an HTML page showing the query
  /__big/<bytes>                <bytes> bytes of application/octet-stream, sent in chunks
  /__nohead/<code>/<path>       answers HEAD with <code> (405, 501), GET with <path>
  /__chain/<n>/<path>           n redirects (302) in a row, then serves <path>
  /__headers/<n>                answers 200 with <n> extra header lines
  /__trickle/<bytes>/<ms>/<path> serves <path>, <bytes> bytes every <ms> milliseconds
  /__setcookie?c=<v>&c=<v>...   answers a text page with one "Set-Cookie: <v>" header per c
                                (each <v> URL-encoded); the page shows the request's Cookie header
"""
import base64
import email.utils
import http.server
import mimetypes
import os
import socketserver
import sys
import time
import urllib.parse


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    docroot = "."

    logfile = None

    def log_message(self, *args):
        pass

    def parse_request(self):
        ok = super().parse_request()
        if Handler.logfile:
            with open(Handler.logfile, "a") as f:
                f.write(f"{self.command} {self.path}\n")
        return ok

    def send_body(self, code, body, ctype="text/html; charset=utf-8", extra=None):
        self.send_response(code)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        for k, v in (extra or {}).items():
            self.send_header(k, v)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def serve_file(self, path):
        rel = urllib.parse.unquote(path.split("?", 1)[0]).lstrip("/")
        full = os.path.realpath(os.path.join(self.docroot, rel))
        root = os.path.realpath(self.docroot)
        if not (full == root or full.startswith(root + os.sep)):
            return self.send_body(403, b"forbidden")
        if os.path.isdir(full):
            full = os.path.join(full, "index.html")
        if not os.path.isfile(full):
            return self.send_body(404, b"<html><head><title>Not Found</title></head><body>404</body></html>")
        with open(full, "rb") as f:
            body = f.read()
        ctype = mimetypes.guess_type(full)[0] or "application/octet-stream"
        if ctype.startswith("text/") and "charset" not in ctype:
            ctype += "; charset=utf-8"
        extra = {"Last-Modified": self.dated} if getattr(self, "dated", None) else None
        self.send_body(200, body, ctype, extra)

    def do_HEAD(self):
        self.do_GET()

    def do_GET(self):
        self.dated = None
        parts = self.path.split("/")
        kind = parts[1] if len(parts) > 1 else ""
        if kind == "__slow":
            time.sleep(int(parts[2]) / 1000.0)
            return self.serve_file("/" + "/".join(parts[3:]))
        if kind.startswith("__redirect"):
            code = int(parts[2].split("?")[0])
            query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)
            return self.send_body(code, b"moved", extra={"Location": query.get("to", ["/"])[0]})
        if kind == "__status":
            return self.send_body(int(parts[2]), b"status")
        if kind == "__stall":
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(1 << 20))
            self.end_headers()
            self.wfile.write(b"x" * int(parts[2]))
            self.wfile.flush()
            time.sleep(3600)
            return
        if kind == "__auth":
            want = "Basic " + base64.b64encode(f"{parts[2]}:{parts[3]}".encode()).decode()
            if self.headers.get("Authorization") != want:
                return self.send_body(401, b"auth", extra={"WWW-Authenticate": 'Basic realm="t"'})
            return self.serve_file("/" + "/".join(parts[4:]))
        if kind == "__dated":
            stamp = int(parts[2])
            since = self.headers.get("If-Modified-Since")
            if since:
                try:
                    if email.utils.parsedate_to_datetime(since).timestamp() >= stamp:
                        self.send_response(304)
                        self.send_header("Content-Length", "0")
                        self.end_headers()
                        return
                except (TypeError, ValueError):
                    pass
            self.dated = email.utils.formatdate(stamp, usegmt=True)
            return self.serve_file("/" + "/".join(parts[3:]))
        if kind == "__cut":
            self.send_response(200)
            self.send_header("Content-Type", "application/zip")
            self.send_header("Content-Length", str(1 << 20))
            self.end_headers()
            self.wfile.write(b"PK\x03\x04" + b"x" * int(parts[2]))
            self.wfile.flush()
            self.close_connection = True
            return
        if kind.startswith("__query"):
            query = urllib.parse.urlsplit(self.path).query
            return self.send_body(200, f"<html><body>query: {query}</body></html>".encode())
        if kind == "__big":
            size = int(parts[2])
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(size))
            self.end_headers()
            chunk = b"b" * 65536
            while size > 0:
                self.wfile.write(chunk[:size])
                size -= len(chunk)
            return
        if kind == "__nohead":
            if self.command == "HEAD":
                return self.send_body(int(parts[2]), b"", extra={"Allow": "GET"})
            return self.serve_file("/" + "/".join(parts[3:]))
        if kind == "__chain":
            left = int(parts[2])
            rest = "/".join(parts[3:])
            if left > 0:
                return self.send_body(302, b"moved", extra={"Location": f"/__chain/{left - 1}/{rest}"})
            return self.serve_file("/" + rest)
        if kind == "__trickle":
            rel = urllib.parse.unquote("/".join(parts[4:]))
            full = os.path.realpath(os.path.join(self.docroot, rel))
            if not full.startswith(os.path.realpath(self.docroot) + os.sep) or not os.path.isfile(full):
                return self.send_body(404, b"missing")
            with open(full, "rb") as f:
                body = f.read()
            step, pause = max(1, int(parts[2])), int(parts[3]) / 1000.0
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            for at in range(0, len(body), step):
                self.wfile.write(body[at:at + step])
                self.wfile.flush()
                time.sleep(pause)
            return
        if kind == "__headers":
            extra = {f"X-Filler-{i}": "f" * 40 for i in range(int(parts[2]))}
            return self.send_body(200, b"headers", extra=extra)
        if kind.startswith("__setcookie"):
            query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)
            body = ("Cookie: " + self.headers.get("Cookie", "")).encode()
            self.send_response(200)
            for value in query.get("c", []):
                self.send_header("Set-Cookie", value)
            self.send_header("Content-Type", "text/plain; charset=utf-8")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            if self.command != "HEAD":
                self.wfile.write(body)
            return
        if kind == "__echo":
            text = self.requestline + "\n" + str(self.headers)
            return self.send_body(200, text.encode(), "text/plain; charset=utf-8")
        return self.serve_file(self.path)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        # A client that hangs up mid-body (a capped or cancelled download) is expected.
        if not isinstance(sys.exc_info()[1], (ConnectionResetError, BrokenPipeError)):
            super().handle_error(request, client_address)


def main():
    Handler.docroot = sys.argv[1] if len(sys.argv) > 1 else "."
    port = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    Handler.logfile = sys.argv[3] if len(sys.argv) > 3 else None
    server = Server(("127.0.0.1", port), Handler)
    print(f"READY {server.server_address[1]}", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
