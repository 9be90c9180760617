/*
 * Reads editor files with a size bound and converts their bytes to and from text as Windows code
 * page 1252 or Unicode. On loading, IsUnicodeText chooses DecodeUnicodeText or DecodeAnsiText. On
 * saving, DocumentText flattens a document to CR LF lines for EncodeAnsiText or EncodeUnicodeText.
 */
#include "components/richedit/TextFiles.h"

#include "components/richedit/RtfCodePages.h"
#include "platform/Errors.h"

#include <QFile>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextDocument>

QByteArray ReadEditorFile(const QString& path, qsizetype limit) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot read \"%1\": %2").arg(path, file.errorString()));
    if (file.size() > limit)
        throw EInOutError(QStringLiteral("\"%1\" is larger than the editor takes.").arg(path));
    // Reading at most limit + 1 bytes also catches a file that grew after the size check, because
    // getting limit + 1 bytes means it is too large.
    QByteArray data = file.read(limit + 1);
    if (data.size() > limit)
        throw EInOutError(QStringLiteral("\"%1\" is larger than the editor takes.").arg(path));
    return data;
}

bool IsUnicodeText(const QByteArray& b) {
    if (b.startsWith("\xFF\xFE") || b.startsWith("\xFE\xFF") || b.startsWith("\xEF\xBB\xBF"))
        return true;
    bool nonAscii = false;
    for (char c : b)
        if (uchar(c) >= 0x80) {
            nonAscii = true;
            break;
        }
    // Pure ASCII reads the same either way, so it goes to the ANSI path.
    if (!nonAscii)
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8.decode(b);
    return !utf8.hasError();
}

QString DecodeUnicodeText(const QByteArray& b) {
    if (b.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE).decode(b.mid(2));
    if (b.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE).decode(b.mid(2));
    if (b.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(b.mid(3));
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(b);
    if (!utf8.hasError())
        return text;
    return QStringDecoder(QStringDecoder::Utf16LE).decode(b); // Windows "Unicode" without a mark
}

QString DecodeAnsiText(const QByteArray& b) { return DecodeCodePage(b, 1252); }

QString DocumentText(const QTextDocument& document, int lineWidth) {
    QStringList lines;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        // A block of length 1 holds only its separator, so an empty block that carries a rule
        // width is a rule. The width is clamped, so 0 gives one dash and 5000 gives 1000.
        if (b.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth) && b.length() <= 1) {
            lines << QString(qBound(1, lineWidth, 1000), QLatin1Char('-'));
            continue;
        }
        QString text = b.text();
        text.remove(QChar::ObjectReplacementCharacter); // pictures have no text
        // U+2028, a line break inside a paragraph, also becomes a line end.
        text.replace(QChar(0x2028), QStringLiteral("\r\n"));
        lines << text;
    }
    return lines.join(QStringLiteral("\r\n"));
}

QByteArray EncodeAnsiText(const QString& text) { return EncodeAnsi(text); }

QByteArray EncodeUnicodeText(const QString& text) {
    // The FF FE mark lets DecodeUnicodeText read the file back as UTF-16 LE.
    QByteArray out("\xFF\xFE", 2);
    out += QStringEncoder(QStringEncoder::Utf16LE).encode(text);
    return out;
}

