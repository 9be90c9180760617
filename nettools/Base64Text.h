#pragma once
// Base64 of the host box (standard alphabet, "=" padding, no line breaks) and the display
// line of decoded bytes.
#include <QByteArray>
#include <QString>

namespace nettools {

QByteArray EncodeBase64(const QByteArray& bytes);

struct TBase64Decoded {
    bool Ok = false;
    QByteArray Bytes;
    QString Error; // why the text is not Base64, when not Ok
};

// Decodes groups of four characters, the last one possibly short or filled with "=".
// Refuses characters outside the alphabet, "=" anywhere but at the end of the last
// group, and a lone character at the end (it carries less than one byte).
TBase64Decoded DecodeBase64(const QString& text);

// Bytes 34 ('"') to 126 ('~') as themselves, every other byte as "$" and two upper-case
// hexadecimal digits (a line break reads "$0D$0A", a space "$20").
QString Base64DisplayLine(const QByteArray& bytes);

// Decoded bytes as text for the host box: UTF-8 when they are valid UTF-8, otherwise
// one character per byte, so that no byte is replaced.
QString BytesAsText(const QByteArray& bytes);

} // namespace nettools
