/*
 * Converts between a text document and a binary format: a magic header, a version, a table of text
 * styles, then paragraphs of text and picture items. Integers are 32-bit little-endian and strings
 * are length-prefixed UTF-8. Writer appends these values to a byte array, and Reader takes them
 * back in the same order, throwing EInOutError as soon as a length or count goes past the bytes
 * left. WriteRvf gathers every block before writing, because giving runs a style number can grow
 * the shared TRVStyle sheet. ReadRvf parses the whole input into local lists first, then maps the
 * file's styles into the sheet and inserts everything through the cursor in one edit block.
 */
#include "components/richedit/RvfFormat.h"

#include "components/richedit/RVFormat.h"
#include "platform/Errors.h"

#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>
#include <QtEndian>

namespace {
// Written first by WriteRvf and checked with startsWith by ReadRvf.
const QByteArray Magic("QMRVF\r\n\x1a", 8);
enum : quint8 { ItemText = 0, ItemPicture = 1 };
// One byte per style holds these bits; Bold and Underline together give 5.
enum : quint8 { FlagBold = 1, FlagItalic = 2, FlagUnderline = 4, FlagStrike = 8, FlagHypertext = 16, FlagUnicode = 32 };

class Writer {
public:
    QByteArray out;
    void u8(quint8 v) { out += char(v); }
    void u32(quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    }
    // A 32-bit length goes first, then the raw bytes; an empty array costs 4 bytes.
    void bytes(const QByteArray& b) {
        u32(quint32(b.size()));
        out += b;
    }
    void str(const QString& s) { bytes(s.toUtf8()); }
};

// Keeps a reference to the input, so the array must outlive the Reader. Every read advances `at`.
class Reader {
public:
    explicit Reader(const QByteArray& in) : in(in) {}
    [[noreturn]] static void damaged() { throw EInOutError(QStringLiteral("The RichView file is damaged.")); }
    // Compared with the bytes left rather than at + n, so a huge n from the file cannot overflow
    // the sum.
    void need(qsizetype n) const {
        if (n < 0 || n > in.size() - at)
            damaged();
    }
    quint8 u8() {
        need(1);
        return quint8(in[at++]);
    }
    quint32 u32() {
        need(4);
        const quint32 v = qFromLittleEndian<quint32>(in.constData() + at);
        at += 4;
        return v;
    }
    // The length comes from the file and can be up to 4 GB, so need() rejects it before mid()
    // copies anything.
    QByteArray bytes() {
        const quint32 n = u32();
        need(qsizetype(n));
        const QByteArray b = in.mid(at, n);
        at += n;
        return b;
    }
    QString str() { return QString::fromUtf8(bytes()); }
    // A count of items of at least `minSize` bytes each, checked against what is left.
    quint32 count(qsizetype minSize) {
        const quint32 n = u32();
        if (qsizetype(n) * minSize > in.size() - at)
            damaged();
        return n;
    }
    // ReadRvf uses this to reject bytes left over after the last block.
    bool atEnd() const { return at == in.size(); }

private:
    const QByteArray& in;
    qsizetype at = 0;
};

// Centre is tested first, so a format with several horizontal flags stores 1. Codes 0..3 are
// shared with alignOf.
quint8 alignCode(Qt::Alignment a) {
    if (a & Qt::AlignHCenter)
        return 1;
    if (a & Qt::AlignRight)
        return 2;
    if (a & Qt::AlignJustify)
        return 3;
    return 0;
}

// Any unknown code falls back to left instead of making the file count as damaged.
Qt::Alignment alignOf(quint8 code) {
    switch (code) {
    case 1: return Qt::AlignHCenter;
    case 2: return Qt::AlignRight;
    case 3: return Qt::AlignJustify;
    default: return Qt::AlignLeft;
    }
}
} // namespace

QByteArray WriteRvf(const QTextDocument& document, TRVStyle& sheet) {
    // Runs without a style number get one first, so the sheet written is complete.
    struct Item {
        quint8 kind = ItemText;
        quint32 style = 0;
        QString text, tag;
        QByteArray png;
        quint32 width = 0, height = 0;
    };
    struct Block {
        quint8 align, rule;
        QList<Item> items;
    };
    QList<Block> blocks;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        // rule is 1 when the block carries a trailing horizontal ruler, whatever its width.
        Block block{alignCode(b.blockFormat().alignment()),
                    quint8(b.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth) ? 1 : 0), {}};
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            const QTextCharFormat f = fr.charFormat();
            if (f.isImageFormat()) {
                const QTextImageFormat imf = f.toImageFormat();
                const QImage image = document.resource(QTextDocument::ImageResource, QUrl(imf.name())).value<QImage>();
                if (image.isNull())
                    continue;
                Item item;
                item.kind = ItemPicture;
                QBuffer buffer(&item.png);
                buffer.open(QIODevice::WriteOnly);
                image.save(&buffer, "PNG");
                // A width or height that is unset or negative is stored as 0, which ReadRvf reads
                // as the image's own size.
                item.width = quint32(qMax(0, qRound(imf.width())));
                item.height = quint32(qMax(0, qRound(imf.height())));
                for (int n = 0; n < fr.length(); ++n)
                    block.items << item;
                continue;
            }
            Item item;
            item.kind = ItemText;
            // A stored style number is kept when it is below TextStyleCount; otherwise the run's
            // font info is looked up in the sheet, or added to it. qMax turns a stored negative
            // number into style 0.
            item.style = f.hasProperty(RVStyleNoProperty) && f.property(RVStyleNoProperty).toInt() < sheet.TextStyleCount()
                             ? quint32(qMax(0, f.property(RVStyleNoProperty).toInt()))
                             : quint32(sheet.FindOrAppend(FontInfoOf(f)));
            item.text = fr.text();
            // Only anchors get a tag, so the tag string is empty for plain text.
            if (f.isAnchor())
                item.tag = f.anchorHref();
            block.items << item;
        }
        blocks << block;
    }
    Writer w;
    w.out = Magic;
    w.u32(RvfVersion);
    // The count is taken after the first pass, so it includes styles that FindOrAppend appended
    // there.
    w.u32(quint32(sheet.TextStyleCount()));
    for (const TFontInfo& s : sheet.TextStyles()) {
        w.str(s.StyleName);
        w.str(s.FontName);
        w.u32(quint32(s.Size));
        w.u8(quint8((s.Bold ? FlagBold : 0) | (s.Italic ? FlagItalic : 0) | (s.Underline ? FlagUnderline : 0) |
                    (s.StrikeOut ? FlagStrike : 0) | (s.Hypertext ? FlagHypertext : 0) | (s.Unicode ? FlagUnicode : 0)));
        // The colour is stored as ARGB, so alpha survives the round trip.
        w.u32(s.Color.rgba());
    }
    w.u32(quint32(blocks.size()));
    for (const Block& b : blocks) {
        w.u8(b.align);
        w.u8(b.rule);
        w.u32(quint32(b.items.size()));
        for (const Item& item : b.items) {
            w.u8(item.kind);
            if (item.kind == ItemText) {
                w.u32(item.style);
                w.str(item.text);
                w.str(item.tag);
            } else {
                w.bytes(item.png);
                w.u32(item.width);
                w.u32(item.height);
            }
        }
    }
    return w.out;
}

// Limits and header are checked before any parsing. The version must be from 1 to RvfVersion.
void ReadRvf(const QByteArray& data, QTextCursor& cursor, TRVStyle& sheet, QStringList& warnings) {
    if (data.size() > RvfMaxInput)
        throw EInOutError(QStringLiteral("The RichView file is larger than the editor takes."));
    if (!data.startsWith(Magic))
        throw EInOutError(QStringLiteral("The file is not a RichView file."));
    Reader r(data);
    // Steps past the magic, which startsWith has already checked.
    for (int i = 0; i < Magic.size(); ++i)
        r.u8();
    const quint32 version = r.u32();
    if (version == 0 || version > RvfVersion)
        throw EInOutError(QStringLiteral("The RichView file is of a newer version (%1).").arg(version));
    // Each warning text is added once, however many items trigger it.
    const auto warn = [&](const QString& w) {
        if (!warnings.contains(w))
            warnings << w;
    };
    // Read everything first: a damaged file inserts nothing.
    QList<int> styleMap;
    const quint32 styles = r.count(14);
    QList<TFontInfo> fileStyles;
    for (quint32 i = 0; i < styles; ++i) {
        TFontInfo s;
        s.StyleName = r.str();
        s.FontName = r.str();
        // The value is capped at 100000 before the int cast, so a large number cannot turn
        // negative before ClampFontSize.
        s.Size = ClampFontSize(int(qMin<quint32>(r.u32(), 100000)));
        const quint8 flags = r.u8();
        s.Bold = flags & FlagBold;
        s.Italic = flags & FlagItalic;
        s.Underline = flags & FlagUnderline;
        s.StrikeOut = flags & FlagStrike;
        s.Hypertext = flags & FlagHypertext;
        s.Unicode = flags & FlagUnicode;
        s.Color = QColor::fromRgba(r.u32());
        // A style with no font name gets Arial.
        if (s.FontName.isEmpty())
            s.FontName = QStringLiteral("Arial");
        fileStyles << s;
    }
    struct Item {
        quint8 kind = ItemText;
        int style = 0;
        QString text, tag;
        QImage image;
        int width = 0, height = 0;
    };
    struct Block {
        quint8 align, rule;
        QList<Item> items;
    };
    QList<Block> blocks;
    const quint32 blockCount = r.count(6);
    for (quint32 i = 0; i < blockCount; ++i) {
        // Arguments in a braced list are evaluated left to right, so align is read before rule.
        Block b{r.u8(), r.u8(), {}};
        const quint32 items = r.count(1);
        for (quint32 j = 0; j < items; ++j) {
            Item item;
            item.kind = r.u8();
            if (item.kind == ItemText) {
                const quint32 style = r.u32();
                item.text = r.str();
                item.tag = r.str();
                // insertText would start a new block at each paragraph separator, splitting the
                // stored paragraph.
                item.text.remove(QChar::ParagraphSeparator);
                // A style number past the file's table is not fatal. The item is marked -1 and
                // later takes sheet style 0.
                if (style >= styles) {
                    warn(QStringLiteral("text, paragraph or list style is not present;"));
                    item.style = -1;
                } else {
                    item.style = int(style);
                }
            } else if (item.kind == ItemPicture) {
                const QByteArray png = r.bytes();
                // Sizes are capped at 20000 so later int use stays in range.
                item.width = int(qMin<quint32>(r.u32(), 20000));
                item.height = int(qMin<quint32>(r.u32(), 20000));
                // A picture that does not decode is dropped with a warning. Its bytes are already
                // read, so the items after it are still read in step.
                if (!item.image.loadFromData(png, "PNG")) {
                    warn(QStringLiteral("unknown picture format;"));
                    continue;
                }
            } else {
                // An unknown kind has no known length, so the rest of the stream cannot be read.
                Reader::damaged();
            }
            b.items << item;
        }
        blocks << b;
    }
    if (!r.atEnd())
        Reader::damaged();

    // The sheet is changed only after the whole file has parsed. styleMap[i] is the sheet number
    // for file style i.
    for (const TFontInfo& s : fileStyles)
        styleMap << sheet.FindOrAppend(s);
    QTextDocument* doc = cursor.document();
    // Each read gets its own number in resource names (the third picture of the second read is
    // rvf2_3.png), so a later read does not replace earlier pictures.
    static int serial = 0;
    ++serial;
    int pictures = 0;
    // The whole insertion becomes one undo step.
    cursor.beginEditBlock();
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const Block& b = blocks[i];
        // The first block takes the cursor's current block; each later block starts a new one.
        if (i > 0)
            cursor.insertBlock();
        QTextBlockFormat bf;
        bf.setAlignment(alignOf(b.align));
        if (b.rule)
            bf.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, QTextLength(QTextLength::PercentageLength, 100));
        cursor.setBlockFormat(bf);
        for (const Item& item : b.items) {
            if (item.kind == ItemPicture) {
                const QString name = QStringLiteral("rvf%1_%2.png").arg(serial).arg(++pictures);
                doc->addResource(QTextDocument::ImageResource, QUrl(name), item.image);
                QTextImageFormat f;
                f.setName(name);
                // A stored size of 0 means the image's own pixel size.
                f.setWidth(item.width > 0 ? item.width : item.image.width());
                f.setHeight(item.height > 0 ? item.height : item.image.height());
                cursor.insertImage(f);
                continue;
            }
            // Items marked -1 use sheet style 0; the others go through styleMap to the sheet's
            // number.
            const int no = item.style < 0 ? 0 : styleMap[item.style];
            QTextCharFormat f = CharFormatOf(sheet.TextStyle(no), no);
            if (!item.tag.isEmpty()) {
                f.setAnchor(true);
                f.setAnchorHref(item.tag);
            }
            cursor.insertText(item.text, f);
        }
    }
    cursor.endEditBlock();
}
