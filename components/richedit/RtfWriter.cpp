/*
 * Turns a QTextDocument into one RTF byte string. WriteRtf walks every block and fragment to build
 * the body first, while the fontIndex and colorIndex lambdas collect each distinct font family and
 * foreground colour the first time a run uses it. Only after that does it write the header, font
 * table and colour table in front of the body, so the numbers used in \f and \cf match the table
 * entries. escapeText turns run text into 7-bit RTF, and escapeName applies the same escaping to
 * table names.
 */
#include "components/richedit/RtfWriter.h"

#include "components/richedit/RtfCodePages.h"

#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

namespace {

QByteArray escapeText(const QString& text) {
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const ushort u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u == 0x2028 || u == '\n') {
            out += "\\line ";
        } else if (u == 0x00A0) {
            out += "\\~";
        } else if (u >= 0x20 && u < 0x80) {
            out += char(u);
        } else if (u < 0x20) {
            // Other control characters have no place in RTF text.
        } else {
            // \u takes a signed 16-bit number; the fallback is the ANSI byte or "?".
            // A "?" fallback goes in a group of its own: some readers skip one character
            // too many after it otherwise.
            const QByteArray ansi = EncodeAnsi(QString(c));
            if (ansi.size() == 1 && ansi != "?" && uchar(ansi[0]) >= 0x80)
                out += "\\u" + QByteArray::number(qint16(u)) + "\\'" +
                       QByteArray::number(uchar(ansi[0]), 16).rightJustified(2, '0');
            else
                out += "{\\u" + QByteArray::number(qint16(u)) + "?}";
        }
    }
    return out;
}

// A semicolon ends a font table entry, so one inside a family name would cut the entry short.
QByteArray escapeName(const QString& name) {
    QByteArray out = escapeText(name);
    out.replace(';', "");
    return out;
}

} // namespace

// The colors list starts with black, which takes \cf1 because \colortbl begins with an empty
// automatic entry.
QByteArray WriteRtf(const QTextDocument& document) {
    QStringList fonts;
    QList<QColor> colors{QColor(0, 0, 0)};
    const auto fontIndex = [&](const QTextCharFormat& f) {
        const QStringList families = f.fontFamilies().toStringList();
        // Falls back to the document's default family and then to Arial, so every run gets a named
        // font.
        QString name = families.isEmpty() || families.first().isEmpty() ? document.defaultFont().family() : families.first();
        if (name.isEmpty())
            name = QStringLiteral("Arial");
        // Runs with the same family share one entry: the third distinct family becomes \f2.
        qsizetype at = fonts.indexOf(name);
        if (at < 0) {
            fonts << name;
            at = fonts.size() - 1;
        }
        return int(at);
    };
    const auto colorIndex = [&](const QTextCharFormat& f) {
        // Runs with no foreground brush count as black and share the black entry.
        const QColor c = f.foreground().style() == Qt::NoBrush ? QColor(0, 0, 0) : f.foreground().color().toRgb();
        qsizetype at = colors.indexOf(c);
        if (at < 0) {
            colors << c;
            at = colors.size() - 1;
        }
        return int(at) + 1; // entry 0 is the automatic colour
    };

    QByteArray body;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat bf = block.blockFormat();
        // \pard\plain resets paragraph and character formatting for each block, so nothing carries
        // over from the paragraph before.
        body += "\\pard\\plain";
        const Qt::Alignment align = bf.alignment() & Qt::AlignHorizontal_Mask;
        if (align & Qt::AlignHCenter)
            body += "\\qc";
        else if (align & Qt::AlignRight)
            body += "\\qr";
        else if (align & Qt::AlignJustify)
            body += "\\qj";
        else
            body += "\\ql";
        // A horizontal rule is written as a single bottom border, 10 twips wide, with 20 twips of
        // spacing.
        if (bf.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth))
            body += "\\brdrb\\brdrs\\brdrw10\\brsp20";
        // The space ends the last control word so the text after it is not read as part of it.
        body += ' ';
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat f = fragment.charFormat();
            if (f.isImageFormat()) {
                const QTextImageFormat imf = f.toImageFormat();
                const QImage image = document.resource(QTextDocument::ImageResource, QUrl(imf.name())).value<QImage>();
                if (image.isNull())
                    continue;
                QByteArray png;
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                image.save(&buffer, "PNG");
                // The goal size comes from the image format when it is set, otherwise from the
                // image's pixel size. Multiplying by 15 gives twips at 96 pixels per inch, so 200
                // px becomes \picwgoal3000.
                const int w = imf.width() > 0 ? qRound(imf.width()) : image.width();
                const int h = imf.height() > 0 ? qRound(imf.height()) : image.height();
                // Each image character of the fragment is the same picture.
                for (int n = 0; n < fragment.length(); ++n) {
                    body += "{\\pict\\pngblip\\picw" + QByteArray::number(image.width()) + "\\pich" +
                            QByteArray::number(image.height()) + "\\picwgoal" + QByteArray::number(w * 15) +
                            "\\pichgoal" + QByteArray::number(h * 15) + "\n";
                    // The hex is broken into lines of 128 digits, which is 64 bytes of PNG per
                    // line.
                    const QByteArray hex = png.toHex();
                    for (qsizetype at = 0; at < hex.size(); at += 128)
                        body += hex.mid(at, 128) + '\n';
                    body += "}";
                }
                continue;
            }
            QByteArray run = "{\\f" + QByteArray::number(fontIndex(f));
            // \fs is in half-points: 10.5 pt gives 21, and a run with no size property gets 24 (12
            // pt). The result is clamped to 2..3276.
            const int size = f.hasProperty(QTextFormat::FontPointSize) ? qRound(f.fontPointSize() * 2) : 24;
            run += "\\fs" + QByteArray::number(qBound(2, size, 3276));
            // Any weight from DemiBold up is written as bold.
            if (f.fontWeight() >= QFont::DemiBold)
                run += "\\b";
            if (f.fontItalic())
                run += "\\i";
            if (f.fontUnderline())
                run += "\\ul";
            if (f.fontStrikeOut())
                run += "\\strike";
            run += "\\cf" + QByteArray::number(colorIndex(f)) + ' ' + escapeText(fragment.text()) + '}';
            // A link wraps the whole formatted run as the field result. Quotes are removed from
            // the target because one would end the quoted argument early: a"b becomes ab.
            if (f.isAnchor() && !f.anchorHref().isEmpty()) {
                QString target = f.anchorHref();
                target.remove(QLatin1Char('"'));
                run = "{\\field{\\*\\fldinst{HYPERLINK \"" + escapeText(target) + "\"}}{\\fldrslt" + run + "}}";
            }
            body += run;
        }
        // \par goes only between blocks, so reading the file back does not add an empty last
        // paragraph.
        if (block.next().isValid())
            body += "\\par\n";
        else
            body += "\n";
    }

    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
    // A document with no text runs still gets one font, so \deff0 names an entry that exists.
    if (fonts.isEmpty())
        fonts << QStringLiteral("Arial");
    for (qsizetype i = 0; i < fonts.size(); ++i)
        out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 " + escapeName(fonts[i]) + ";}";
    // The leading semicolon is the automatic colour; after it the list is written in order, so
    // list position i is \cf(i+1).
    out += "}\n{\\colortbl;";
    for (const QColor& c : colors)
        out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
               QByteArray::number(c.blue()) + ';';
    out += "}\n" + body + "}\n";
    return out;
}
