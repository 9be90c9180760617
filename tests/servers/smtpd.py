#!/usr/bin/python3
# An SMTP server (aiosmtpd) on 127.0.0.1 with AUTH PLAIN/LOGIN for one user.
# Usage: smtpd.py <folder> <user> <password> [mode]
# Every message received is written to <folder> as <n>.eml, with <n>.env holding the
# envelope: the sender on the first line, then one recipient a line.
# Modes:
#   plain     (default) no TLS
#   tls       TLS from the first byte (implicit TLS)
#   starttls  plain, offering STARTTLS; AUTH only over the secured connection
#   login     plain, offering AUTH LOGIN only
#   drop      plain; after "354" takes a little of the message text and closes the connection
#   hold      plain; after "354" stops reading and never answers
# In the TLS modes the self-signed certificate for 127.0.0.1 is <folder>/cert.pem.
# Prints "READY <port>" when it listens and stays in the foreground.
import asyncio, os, signal, socket, ssl, subprocess, sys
from aiosmtpd.controller import Controller
from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

folder, user, password = sys.argv[1], sys.argv[2].encode(), sys.argv[3].encode()
mode = sys.argv[4] if len(sys.argv) > 4 else "plain"
os.makedirs(folder, exist_ok=True)

class Handler:
    count = 0
    async def handle_DATA(self, server, session, envelope):
        Handler.count += 1
        base = os.path.join(folder, str(Handler.count))
        with open(base + ".eml.part", "wb") as f:
            f.write(envelope.original_content)
        with open(base + ".env", "w") as f:
            f.write("\n".join([envelope.mail_from] + envelope.rcpt_tos) + "\n")
        os.rename(base + ".eml.part", base + ".eml")
        return "250 OK"

def authenticator(server, session, envelope, mechanism, auth_data):
    ok = isinstance(auth_data, LoginPassword) and auth_data.login == user and auth_data.password == password
    return AuthResult(success=ok, handled=False)

class FaultySMTP(SMTP):
    async def smtp_DATA(self, arg):
        if mode not in ("drop", "hold") or not self.envelope.rcpt_tos:
            return await super().smtp_DATA(arg)
        await self.push("354 End data with <CR><LF>.<CR><LF>")
        if mode == "drop":
            await self._reader.read(4096)
            self.transport.close()
        else:
            await asyncio.sleep(3600)

class FaultyController(Controller):
    def factory(self):
        return FaultySMTP(self.handler, **self.SMTP_kwargs)

context = None
if mode in ("tls", "starttls"):
    cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                    "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(cert, key)

s = socket.socket(); s.bind(("127.0.0.1", 0)); port = s.getsockname()[1]; s.close()
options = dict(hostname="127.0.0.1", port=port, authenticator=authenticator, auth_require_tls=False,
               decode_data=False, data_size_limit=64 * 1024 * 1024)
if mode == "tls":
    options["ssl_context"] = context
elif mode == "starttls":
    options["tls_context"] = context
    options["auth_require_tls"] = True
elif mode == "login":
    options["auth_exclude_mechanism"] = ["PLAIN"]
controller = FaultyController(Handler(), **options)
controller.start()
print("READY %d" % port, flush=True)
try:
    signal.pause()
finally:
    controller.stop()
