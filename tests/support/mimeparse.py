#!/usr/bin/python3
# Reads a mail message with Python's own MIME parser and prints it as JSON: the decoded
# header fields and the part tree (type, charset, disposition, file name, content-id,
# decoded text of text parts, size and SHA-256 of other parts).
# Usage: mimeparse.py <file.eml>
import email, email.policy, hashlib, json, sys

def describe(part):
    node = {
        "type": part.get_content_type(),
        "charset": part.get_param("charset") or "",
        "disposition": part.get_content_disposition() or "",
        "filename": part.get_filename() or "",
        "cid": (part.get("Content-ID") or "").strip().strip("<>"),
        "encoding": (part.get("Content-Transfer-Encoding") or "").lower(),
        "typeparam": part.get_param("type") or "",
    }
    if part.is_multipart():
        node["parts"] = [describe(p) for p in part.iter_parts()]
    elif part.get_content_maintype() == "text" and not node["disposition"] == "attachment":
        node["text"] = part.get_content().replace("\r\n", "\n")
    else:
        data = part.get_payload(decode=True) or b""
        node["size"] = len(data)
        node["sha256"] = hashlib.sha256(data).hexdigest()
    return node

with open(sys.argv[1], "rb") as f:
    raw = f.read()
msg = email.message_from_bytes(raw, policy=email.policy.default)
out = {field: str(msg[field]) if msg[field] is not None else None
       for field in ("From", "To", "Cc", "Bcc", "Subject", "MIME-Version")}
out["root"] = describe(msg)
out["bare_lf"] = b"\n" in raw.replace(b"\r\n", b"")
out["max_line"] = max(len(l) for l in raw.split(b"\r\n"))
out["eight_bit"] = any(b > 127 for b in raw)
json.dump(out, sys.stdout, ensure_ascii=False)
