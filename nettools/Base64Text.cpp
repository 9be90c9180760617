/*
 * Converts bytes to and from Base64 text and renders decoded bytes for display. DecodeBase64
 * checks the text itself first (alphabet, where "=" stands, group length) so that each refusal
 * gets its own message. Only then does it hand the text to Qt's decoder, with abort on error as a
 * last check. BytesAsText and Base64DisplayLine both take the decoded bytes: the first for the
 * host box, the second for the result list.
 */
#include "nettools/Base64Text.h"

namespace nettools {

namespace {
// Standard alphabet only: the URL-safe '-' and '_', whitespace and line breaks are all refused.
bool InAlphabet(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '+' ||
           u == '/';
}
} // namespace

QByteArray EncodeBase64(const QByteArray& bytes) {
    return bytes.toBase64();
}

TBase64Decoded DecodeBase64(const QString& text) {
    TBase64Decoded out;
    // data ends before the trailing "=" run, e.g. "QUI=" gives data 3 and padding 1.
    qsizetype data = text.size();
    while (data > 0 && text.at(data - 1) == u'=')
        --data;
    const qsizetype padding = text.size() - data;
    // Any "=" met here is an inner one, because the trailing run is already cut off; positions are
    // reported from 1.
    for (qsizetype i = 0; i < data; ++i) {
        const QChar c = text.at(i);
        if (c == u'=') {
            out.Error = QStringLiteral("Invalid Base64: \"=\" at position %1 is not at the end.")
                            .arg(i + 1);
            return out;
        }
        if (!InAlphabet(c)) {
            out.Error = QStringLiteral("Invalid Base64: character \"%1\" at position %2.")
                            .arg(c)
                            .arg(i + 1);
            return out;
        }
    }
    // A remainder of 1 holds only 6 bits, e.g. "QUJDR" is refused; remainders 2 and 3 give one and
    // two bytes.
    if (data % 4 == 1) {
        out.Error = QStringLiteral("Invalid Base64: a lone character in the last group.");
        return out;
    }
    // "QUI=" passes, "QUI==" (length 5) and "QQ===" (three "=") fail, and unpadded "QUI" passes
    // with padding 0.
    if (padding > 0 && (padding > 2 || text.size() % 4 != 0)) {
        out.Error = QStringLiteral("Invalid Base64: \"=\" does not fill the last group.");
        return out;
    }
    // toLatin1 loses nothing here: every character was checked to be ASCII.
    const auto decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        out.Error = QStringLiteral("Invalid Base64.");
        return out;
    }
    out.Ok = true;
    out.Bytes = decoded.decoded;
    return out;
}

QString Base64DisplayLine(const QByteArray& bytes) {
    QString line;
    line.reserve(bytes.size());
    for (const char ch : bytes) {
        const uchar b = uchar(ch);
        // Space (32) and '!' (33) fall below the range and are escaped too; byte 10 becomes "$0A",
        // 255 "$FF".
        if (b >= 34 && b <= 126)
            line += QLatin1Char(ch);
        else
            line += QLatin1Char('$') +
                    QStringLiteral("%1").arg(uint(b), 2, 16, QLatin1Char('0')).toUpper();
    }
    return line;
}

QString BytesAsText(const QByteArray& bytes) {
    const QString text = QString::fromUtf8(bytes);
    // If the bytes survive a UTF-8 round trip they were valid UTF-8; otherwise the lone byte 0xE9,
    // for example, becomes "é" instead of a replacement character.
    return text.toUtf8() == bytes ? text : QString::fromLatin1(bytes);
}

} // namespace nettools
