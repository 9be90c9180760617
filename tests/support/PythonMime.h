#pragma once
// A mail message as Python's own MIME parser reads it (tests/support/mimeparse.py): an
// independent check of what this program builds.
#include <QByteArray>
#include <QJsonObject>

// Header fields "From", "To", "Cc", "Bcc", "Subject" (null when absent), "root" (the part
// tree: "type", "charset", "disposition", "filename", "cid", "parts", "text" or "size" and
// "sha256"), and "bare_lf", "max_line", "eight_bit" of the raw source. Empty on failure.
QJsonObject ParseMimeWithPython(const QByteArray& source);
