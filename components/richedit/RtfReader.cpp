/*
 * Reads RTF into a QTextCursor in a single pass: Run splits the bytes into braces, control words,
 * hex escapes and text; group saves and restores the character and paragraph State on a stack;
 * controlWord updates that state or switches the current group's destination. Text bytes collect
 * in pendingBytes, are decoded in the current font's code page and merge into runs of equal
 * format, inserted when the format changes, a paragraph ends or a picture comes. Font table,
 * colour table, picture and field-instruction groups fill tables that formatNow and finishPicture
 * use, with HYPERLINK fields becoming anchors. Size, text, depth and picture limits throw
 * EInOutError.
 */
#include "components/richedit/RtfReader.h"

#include "components/richedit/RtfCodePages.h"
#include "platform/Errors.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QList>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

namespace {

// Where the current group's bytes go; Skip drops everything until the group closes.
enum class Dest { Text, Skip, FontTable, ColorTable, Pict, FieldInstruction };

// Character and paragraph state, saved at each '{' and restored at the matching '}'.
struct State {
    Dest dest = Dest::Text;
    int font = -1;
    // Size in half points as \fs gives it; 24 is 12 pt.
    int halfPoints = 24;
    bool bold = false, italic = false, underline = false, strike = false;
    // Index into the colour table; 0 and unusable entries give black.
    int color = 0;
    int uc = 1;
    int field = -1; // index into fields while inside a field result
    // True inside \fldrslt, where text becomes a link when its field has a target.
    bool inResult = false;
    // Paragraph properties.
    Qt::Alignment align = Qt::AlignLeft;
    bool borderBottom = false;
    bool inTable = false;
};

// instruction collects the \fldinst text; target is filled for HYPERLINK when the instruction
// group closes.
struct Field {
    QString instruction;
    QString target;
};

// hex holds the hex-digit picture data and binary the bytes of a \bin; binary wins when both are
// set. Goals are in twips, scales in percent.
struct Picture {
    enum Kind { None, Png, Jpeg, Dib, Other } kind = None;
    QByteArray hex;
    QByteArray binary;
    int goalWidth = 0, goalHeight = 0; // twips
    int scaleX = 100, scaleY = 100;
};

// One parse: the state stack, the tables read so far and the text run not yet inserted; only Run
// is called from outside.
class Parser {
public:
    Parser(const TRtfLimits& limits, QTextCursor& cursor, QStringList& warnings)
        : limits(limits), cursor(cursor), warnings(warnings) {}

    void Run(const QByteArray& in);

private:
    void group(bool open);
    void controlWord(const QByteArray& word, bool hasParam, int param);
    void controlSymbol(char c);
    void textByte(char c);
    void appendText(const QString& text);
    void flushBytes();
    void flushRun();
    void endParagraph();
    void finishPicture();
    void warn(const QString& w) {
        // Each distinct warning is recorded once.
        if (!warnings.contains(w))
            warnings << w;
    }
    int codePage() const;
    QTextCharFormat formatNow() const;
    bool skipFallback() {
        if (pendingSkip > 0) {
            --pendingSkip;
            return true;
        }
        return false;
    }

    const TRtfLimits& limits;
    QTextCursor& cursor;
    QStringList& warnings;
    QList<State> stack;
    State st;
    // Font name and code page by font number.
    QHash<int, QString> fontNames;
    QHash<int, int> fontCodePages;
    // Number of the font-table entry being read, whose name bytes collect in fontNameBytes.
    int fontEntry = -1;
    QByteArray fontNameBytes;
    QList<QColor> colors;
    // Components of the colour entry being read; -1 means not given.
    int red = -1, green = -1, blue = -1;
    int documentCodePage = 1252;
    int defaultFont = 0;
    QList<Field> fields;
    QList<Picture> pictures; // the picture of each open \pict group (normally one)
    // 8-bit text not yet decoded, decoded in one piece so bytes of one multi-byte character are
    // read together.
    QByteArray pendingBytes;
    // Fallback characters still to skip; reset at every brace.
    int pendingSkip = 0;
    // Set by \*; applies to the next control word only.
    bool ignorableNext = false;
    // Decoded text waiting for insertion, all in runFormat.
    QString run;
    QTextCharFormat runFormat;
    // Characters appended so far, checked against MaxText.
    qsizetype textSize = 0;
    int pictureCount = 0;
    // Whether a \cell added a tab since the last row end.
    bool rowHasCells = false;
};

int Parser::codePage() const {
    // The current font's code page when the table gave it a positive one, else the document's.
    // E.g. \f2 declared with \cpg1251 decodes as 1251 in an \ansicpg1252 document.
    if (st.font >= 0) {
        const int cp = fontCodePages.value(st.font, 0);
        if (cp > 0)
            return cp;
    }
    return documentCodePage;
}

QTextCharFormat Parser::formatNow() const {
    QTextCharFormat f;
    // A negative font number uses \deff's entry; a number missing from the table leaves the family
    // unset.
    const QString name = fontNames.value(st.font >= 0 ? st.font : defaultFont);
    if (!name.isEmpty())
        f.setFontFamilies(QStringList{name});
    // Half points halved with integer division, so \fs21 gives 10 pt, then bounded to 1..1638.
    f.setFontPointSize(qBound(1, st.halfPoints / 2, 1638));
    f.setFontWeight(st.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(st.italic);
    f.setFontUnderline(st.underline);
    f.setFontStrikeOut(st.strike);
    // Colour 0, numbers outside the table and entries with no component given draw black.
    if (st.color > 0 && st.color < colors.size() && colors[st.color].isValid())
        f.setForeground(colors[st.color]);
    else
        f.setForeground(QColor(0, 0, 0));
    // Text in a field result whose instruction named a target becomes a link to it.
    if (st.inResult && st.field >= 0 && st.field < fields.size() && !fields[st.field].target.isEmpty()) {
        f.setAnchor(true);
        f.setAnchorHref(fields[st.field].target);
    }
    return f;
}

void Parser::flushRun() {
    // Pending bytes are decoded first so they join the run before it is inserted.
    flushBytes();
    if (run.isEmpty())
        return;
    cursor.insertText(run, runFormat);
    run.clear();
}

void Parser::appendText(const QString& text) {
    if (text.isEmpty())
        return;
    // Text is counted against MaxText before any insertion.
    textSize += text.size();
    if (textSize > limits.MaxText)
        throw EInOutError(QStringLiteral("The RTF document holds more text than the editor takes."));
    const QTextCharFormat f = formatNow();
    // A format different from the run's inserts the run so far and starts a new one, so a stretch
    // of equally formatted text becomes one insertText call.
    if (!run.isEmpty() && f != runFormat) {
        cursor.insertText(run, runFormat);
        run.clear();
    }
    runFormat = f;
    run += text;
}

void Parser::flushBytes() {
    // Decodes in the code page in force now; callers flush before changing state so bytes are read
    // in the font they were written in.
    if (pendingBytes.isEmpty())
        return;
    const QByteArray bytes = pendingBytes;
    pendingBytes.clear();
    appendText(DecodeCodePage(bytes, codePage()));
}

void Parser::textByte(char c) {
    if (skipFallback())
        return;
    switch (st.dest) {
    case Dest::Skip: return;
    case Dest::FontTable:
        // ';' ends a font entry; the first name given for a number wins and is decoded in that
        // font's code page.
        if (c == ';') {
            if (fontEntry >= 0 && !fontNames.contains(fontEntry))
                fontNames.insert(fontEntry, DecodeCodePage(fontNameBytes, fontCodePages.value(fontEntry, documentCodePage))
                                                .trimmed());
            fontNameBytes.clear();
        } else if (fontNameBytes.size() < 256) {
            fontNameBytes += c;
        }
        return;
    case Dest::ColorTable:
        if (c == ';') {
            // ';' closes a colour entry; with none given it is stored as an invalid colour,
            // otherwise missing components count as 0.
            colors << (red < 0 && green < 0 && blue < 0 ? QColor() : QColor(qMax(0, red), qMax(0, green), qMax(0, blue)));
            red = green = blue = -1;
        }
        return;
    case Dest::Pict:
        // Only hex digits are kept, other bytes dropped; the limit is twice MaxPicture since two
        // digits make one byte.
        if (!pictures.isEmpty() && std::isxdigit(static_cast<unsigned char>(c))) {
            if (pictures.last().hex.size() >= limits.MaxPicture * 2)
                throw EInOutError(QStringLiteral("A picture in the RTF document is larger than the editor takes."));
            pictures.last().hex += c;
        }
        return;
    case Dest::FieldInstruction:
        // Instruction text is read as Latin-1 and cut at 4096 characters.
        if (!fields.isEmpty() && fields.last().instruction.size() < 4096)
            fields.last().instruction += QLatin1Char(c);
        return;
    case Dest::Text: pendingBytes += c; return;
    }
}

void Parser::endParagraph() {
    // The run is inserted, the paragraph takes the alignment in force now, and an empty paragraph
    // (just its separator) under \brdrb becomes a horizontal rule; the next paragraph starts with
    // a default block format in the current character format.
    flushRun();
    QTextBlockFormat bf = cursor.blockFormat();
    bf.setAlignment(st.align);
    if (st.borderBottom && cursor.block().length() <= 1)
        bf.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, QTextLength(QTextLength::PercentageLength, 100));
    cursor.setBlockFormat(bf);
    cursor.insertBlock(QTextBlockFormat(), formatNow());
}

void Parser::finishPicture() {
    Picture pict = pictures.takeLast();
    // Data from \bin wins over hex digits.
    QByteArray data = pict.binary.isEmpty() ? QByteArray::fromHex(pict.hex) : pict.binary;
    // An odd number of hex digits means the data was cut short, so the picture is dropped.
    if (pict.hex.size() % 2 != 0)
        data.clear(); // cut short
    QImage image;
    if (!data.isEmpty()) {
        switch (pict.kind) {
        case Picture::Png: image.loadFromData(data, "PNG"); break;
        case Picture::Jpeg: image.loadFromData(data, "JPEG"); break;
        case Picture::Dib: {
            // A device-independent bitmap lacks the file header a BMP reader expects.
            QByteArray bmp("BM");
            // File header, little-endian: "BM", total size, four zero bytes, then the offset to
            // the pixel data.
            const quint32 size = quint32(14 + data.size());
            for (int i = 0; i < 4; ++i)
                bmp += char((size >> (8 * i)) & 0xff);
            bmp += QByteArray(4, '\0');
            quint32 offset = 14;
            // Offset = file header + info header + palette; e.g. a 40-byte header, 8 bits per
            // pixel and a colour count of 0 give 256 entries and 14 + 40 + 1024 = 1078.
            if (data.size() >= 16) {
                const auto u32 = [&](int at) {
                    return quint32(uchar(data[at])) | quint32(uchar(data[at + 1])) << 8 | quint32(uchar(data[at + 2])) << 16 |
                           quint32(uchar(data[at + 3])) << 24;
                };
                const quint32 header = u32(0);
                const quint32 bits = quint32(uchar(data[14])) | quint32(uchar(data[15])) << 8;
                quint32 palette = data.size() >= 36 ? u32(32) : 0;
                if (palette == 0 && bits <= 8)
                    palette = 1u << bits;
                // Implausible header or palette sizes leave the offset just past the file header.
                if (header < 4096 && palette <= 256)
                    offset += header + palette * 4;
            }
            for (int i = 0; i < 4; ++i)
                bmp += char((offset >> (8 * i)) & 0xff);
            image.loadFromData(bmp + data, "BMP");
            break;
        }
        default: break;
        }
    }
    // Metafiles, unknown kinds and undecodable data only warn; nothing is inserted.
    if (image.isNull()) {
        warn(QStringLiteral("unknown picture format;"));
        return;
    }
    // Only decoded pictures count toward MaxPictures.
    if (++pictureCount > limits.MaxPictures)
        throw EInOutError(QStringLiteral("The RTF document holds more pictures than the editor takes."));
    // Text before the picture is inserted first so the order is kept.
    flushRun();
    const QString name = QStringLiteral("rtfimg%1.png").arg(pictureCount);
    QTextDocument* doc = cursor.document();
    // Picture names must be unique in the document the text goes into.
    QString unique = name;
    // Tries rtfimg<count>_1, _2, ... until a name unused in the target document is found.
    for (int n = 1; doc->resource(QTextDocument::ImageResource, QUrl(unique)).isValid(); ++n)
        unique = QStringLiteral("rtfimg%1_%2.png").arg(pictureCount).arg(n);
    doc->addResource(QTextDocument::ImageResource, QUrl(unique), image);
    QTextImageFormat f;
    f.setName(unique);
    // Both goals are needed; e.g. \picwgoal1440 with \picscalex50 gives 1440 * 50 / 100 / 15 = 48
    // pixels.
    if (pict.goalWidth > 0 && pict.goalHeight > 0) {
        // Twips to pixels at 96 dpi.
        f.setWidth(qBound(1.0, pict.goalWidth * pict.scaleX / 100.0 / 15.0, 20000.0));
        f.setHeight(qBound(1.0, pict.goalHeight * pict.scaleY / 100.0 / 15.0, 20000.0));
    } else {
        f.setWidth(image.width());
        f.setHeight(image.height());
    }
    cursor.insertImage(f);
}

void Parser::group(bool open) {
    flushBytes();
    pendingSkip = 0;
    if (open) {
        // Depth is checked at each '{' against MaxDepth.
        if (stack.size() >= limits.MaxDepth)
            throw EInOutError(QStringLiteral("The RTF document nests its groups too deeply."));
        stack << st;
        return;
    }
    if (stack.isEmpty())
        return; // an unbalanced closing brace: ignored
    const State inner = st;
    st = stack.takeLast();
    // Only the group that entered Pict finishes the picture; groups nested inside it keep Pict and
    // pass.
    if (inner.dest == Dest::Pict && st.dest != Dest::Pict && !pictures.isEmpty())
        finishPicture();
    if (inner.dest == Dest::FieldInstruction && st.dest != Dest::FieldInstruction && !fields.isEmpty()) {
        Field& field = fields.last();
        const QString instr = field.instruction.trimmed();
        // Target is the first quoted string, else the first word after the keyword; e.g. HYPERLINK
        // "a.htm" \l gives a.htm, HYPERLINK x.htm gives x.htm.
        if (instr.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive)) {
            QString rest = instr.mid(9).trimmed();
            // Switches (\l, \o, ...) may come before or after the quoted address.
            const qsizetype q1 = rest.indexOf(QLatin1Char('"'));
            const qsizetype q2 = q1 >= 0 ? rest.indexOf(QLatin1Char('"'), q1 + 1) : -1;
            if (q1 >= 0 && q2 > q1)
                field.target = rest.mid(q1 + 1, q2 - q1 - 1);
            else
                field.target = rest.section(QLatin1Char(' '), 0, 0);
        }
    }
    // A font entry closed without ';' still gets its name, decoded in the document's code page.
    if (inner.dest == Dest::FontTable && st.dest != Dest::FontTable && fontEntry >= 0 && !fontNameBytes.isEmpty() &&
        !fontNames.contains(fontEntry)) {
        fontNames.insert(fontEntry, DecodeCodePage(fontNameBytes, documentCodePage).trimmed());
        fontNameBytes.clear();
    }
}

void Parser::controlSymbol(char c) {
    switch (c) {
    // Escaped braces and backslash are literal text bytes.
    case '\\':
    case '{':
    case '}': textByte(c); return;
    case '~':
        if (!skipFallback() && st.dest == Dest::Text)
            flushBytes(), appendText(QString(QChar(0x00A0)));
        return;
    case '_':
        if (!skipFallback() && st.dest == Dest::Text)
            flushBytes(), appendText(QString(QChar(0x2011)));
        return;
    // An optional hyphen is dropped, but still counts as a fallback character.
    case '-': skipFallback(); return;
    case '*': ignorableNext = true; return;
    // A backslash before a line break ends a paragraph.
    case '\n':
    case '\r':
        if (st.dest == Dest::Text)
            endParagraph();
        return;
    default: skipFallback(); return;
    }
}

void Parser::controlWord(const QByteArray& w, bool hasParam, int param) {
    // \* applies only to the word right after it, so the flag is read and cleared first.
    const bool ignorable = ignorableNext;
    ignorableNext = false;
    // Nothing inside a skipped group matters until it closes.
    if (st.dest == Dest::Skip)
        return;
    // Destinations.
    static const char* const skipped[] = {
        "stylesheet", "info", "header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr", "footerf",
        "footnote", "annotation", "xmlnstbl", "listtable", "listoverridetable", "rsidtbl", "themedata",
        "colorschememapping", "latentstyles", "datastore", "generator", "pgdsctbl", "filetbl", "revtbl", "nonshppict",
        "objdata", "objclass", "bkmkstart", "bkmkend", "txe", "xe", "tc", "private", "userprops", "docvar",
        "mmathPr", "fldtype", "listpicture", "pnseclvl", "pntxta", "pntxtb", "fchars", "lchars", "template", "comment",
        "atnid", "atnauthor", "blipuid", "picprop", "shpinst", "sp", "sn", "sv", "ftnsep", "ftnsepc", "aftnsep",
        "aftnsepc", "wgrffmtfilter", "protusertbl", "ud"};
    // Each listed destination drops its whole group.
    for (const char* name : skipped)
        if (w == name) {
            flushBytes();
            st.dest = Dest::Skip;
            return;
        }
    if (w == "fonttbl") {
        flushBytes();
        st.dest = Dest::FontTable;
        return;
    }
    if (w == "colortbl") {
        flushBytes();
        st.dest = Dest::ColorTable;
        return;
    }
    if (w == "pict") {
        flushBytes();
        st.dest = Dest::Pict;
        pictures << Picture();
        return;
    }
    // \field opens a field entry whose index the state carries into nested groups, so \fldrslt
    // text finds its target; past 100000 fields the last entry is reused.
    if (w == "field") {
        flushBytes();
        if (fields.size() < 100000)
            fields << Field();
        st.field = int(fields.size()) - 1;
        st.inResult = false;
        return;
    }
    if (w == "fldinst") {
        flushBytes();
        st.dest = Dest::FieldInstruction;
        return;
    }
    if (w == "fldrslt") {
        flushBytes();
        st.dest = Dest::Text;
        st.inResult = true;
        return;
    }
    // These shape groups are read as ordinary groups, so a picture inside them is kept.
    if (w == "shppict" || w == "shpgrp" || w == "shptxt")
        return;
    if (ignorable && w != "ud" && w != "upr") {
        // An unknown destination marked ignorable.
        flushBytes();
        st.dest = Dest::Skip;
        return;
    }

    switch (st.dest) {
    case Dest::FontTable:
        if (w == "f") {
            fontEntry = param;
            fontNameBytes.clear();
        } else if (w == "fcharset") {
            const int cp = CodePageOfCharset(param);
            if (fontEntry >= 0)
                fontCodePages.insert(fontEntry, cp);
        } else if (w == "cpg" && fontEntry >= 0 && hasParam) {
            fontCodePages.insert(fontEntry, param);
        } else if (w == "'") {
            // Hex bytes inside the table join the font name.
            fontNameBytes += char(param);
        }
        return;
    case Dest::ColorTable:
        if (w == "red")
            red = qBound(0, param, 255);
        else if (w == "green")
            green = qBound(0, param, 255);
        else if (w == "blue")
            blue = qBound(0, param, 255);
        return;
    case Dest::Pict: {
        if (pictures.isEmpty())
            return;
        Picture& p = pictures.last();
        if (w == "pngblip")
            p.kind = Picture::Png;
        else if (w == "jpegblip")
            p.kind = Picture::Jpeg;
        else if (w == "dibitmap")
            p.kind = Picture::Dib;
        else if (w == "wmetafile" || w == "emfblip" || w == "macpict" || w == "wbitmap" || w == "pmmetafile")
            p.kind = Picture::Other;
        else if (w == "picwgoal")
            p.goalWidth = qBound(0, param, 1000000);
        else if (w == "pichgoal")
            p.goalHeight = qBound(0, param, 1000000);
        else if (w == "picscalex")
            p.scaleX = qBound(1, param, 1000);
        else if (w == "picscaley")
            p.scaleY = qBound(1, param, 1000);
        return;
    }
    case Dest::FieldInstruction:
        // Unicode characters in an instruction are kept and their fallback skipped.
        if (w == "u" && !fields.isEmpty()) {
            fields.last().instruction += QChar(ushort(param < 0 ? param + 65536 : param));
            pendingSkip = st.uc;
        }
        return;
    case Dest::Skip: return;
    case Dest::Text: break;
    }

    // Document-wide settings.
    if (w == "ansicpg") {
        if (hasParam && param > 0)
            documentCodePage = param;
        return;
    }
    if (w == "ansi")
        return void(documentCodePage = 1252);
    if (w == "mac")
        return void(documentCodePage = 10000);
    if (w == "pc")
        return void(documentCodePage = 437);
    if (w == "pca")
        return void(documentCodePage = 850);
    if (w == "deff")
        return void(defaultFont = param);

    if (w == "u") {
        flushBytes();
        if (!skipFallback()) {
            const ushort unit = ushort(param < 0 ? param + 65536 : param);
            appendText(QString(QChar(unit)));
        }
        pendingSkip = st.uc;
        return;
    }
    if (skipFallback())
        return;
    // Hex bytes are queued without a flush, so consecutive \'hh of one multi-byte character decode
    // together.
    if (w == "'") {
        pendingBytes += char(param);
        return;
    }
    flushBytes();

    // Special characters.
    static const struct {
        const char* word;
        ushort ch;
    } specials[] = {{"emdash", 0x2014}, {"endash", 0x2013}, {"bullet", 0x2022}, {"lquote", 0x2018},
                    {"rquote", 0x2019}, {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"tab", 0x0009},
                    {"emspace", 0x2003}, {"enspace", 0x2002}, {"qmspace", 0x2005}, {"zwj", 0x200D},
                    {"zwnj", 0x200C}, {"line", 0x2028}};
    for (const auto& s : specials)
        if (w == s.word) {
            appendText(QString(QChar(s.ch)));
            return;
        }
    // Section and page breaks are read as paragraph ends.
    if (w == "par" || w == "sect" || w == "page") {
        endParagraph();
        return;
    }
    // Table cells become tab-separated text, one paragraph per row.
    if (w == "cell" || w == "nestcell") {
        appendText(QStringLiteral("\t"));
        rowHasCells = true;
        return;
    }
    if (w == "row" || w == "nestrow") {
        flushRun();
        // Drop the tab the last cell left.
        if (rowHasCells) {
            // Only a tab directly before the cursor is removed.
            QTextCursor back = cursor;
            back.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
            if (back.selectedText() == QLatin1String("\t"))
                back.removeSelectedText();
        }
        rowHasCells = false;
        endParagraph();
        return;
    }
    // Character formatting.
    const bool on = !hasParam || param != 0;
    // \plain resets character formatting to the default font at 12 pt in black.
    if (w == "plain") {
        st.font = defaultFont;
        st.halfPoints = 24;
        st.bold = st.italic = st.underline = st.strike = false;
        st.color = 0;
    } else if (w == "f") {
        st.font = param;
    } else if (w == "fs") {
        // \fs without a parameter resets to 12 pt; values are clamped to 2..3276 half points.
        st.halfPoints = hasParam ? qBound(2, param, 3276) : 24;
    } else if (w == "b") {
        st.bold = on;
    } else if (w == "i") {
        st.italic = on;
    } else if (w == "ul" || w == "uld" || w == "uldb" || w == "uldash" || w == "uldashd" || w == "uldashdd" ||
               w == "ulth" || w == "ulw" || w == "ulwave" || w == "uldb") {
        st.underline = on;
    } else if (w == "ulnone") {
        st.underline = false;
    } else if (w == "strike" || w == "striked") {
        st.strike = on;
    } else if (w == "cf") {
        st.color = param;
    } else if (w == "uc") {
        // Fallback counts are clamped to 0..10.
        st.uc = qBound(0, param, 10);
    } else if (w == "pard") {
        st.align = Qt::AlignLeft;
        st.borderBottom = false;
        st.inTable = false;
    } else if (w == "ql") {
        st.align = Qt::AlignLeft;
    } else if (w == "qc") {
        st.align = Qt::AlignHCenter;
    } else if (w == "qr") {
        st.align = Qt::AlignRight;
    } else if (w == "qj") {
        st.align = Qt::AlignJustify;
    } else if (w == "brdrb") {
        st.borderBottom = true;
    } else if (w == "intbl") {
        st.inTable = true;
    }
}

void Parser::Run(const QByteArray& in) {
    qsizetype i = 0;
    while (i < in.size() && std::isspace(static_cast<unsigned char>(in[i])))
        ++i;
    // Leading whitespace is allowed before the "{\rtf" signature; anything else is refused.
    if (!in.mid(i, 5).startsWith("{\\rtf"))
        throw EInOutError(QStringLiteral("The file is not an RTF document."));
    colors.clear();
    const qsizetype n = in.size();
    while (i < n) {
        const char c = in[i];
        if (c == '{' || c == '}') {
            group(c == '{');
            ++i;
        } else if (c == '\\') {
            ++i;
            if (i >= n)
                break;
            const char d = in[i];
            if (std::isalpha(static_cast<unsigned char>(d))) {
                const qsizetype start = i;
                // Words stop at 32 letters; the remaining letters are skipped below.
                while (i < n && std::isalpha(static_cast<unsigned char>(in[i])) && i - start < 32)
                    ++i;
                const QByteArray word = in.mid(start, i - start);
                while (i < n && std::isalpha(static_cast<unsigned char>(in[i])))
                    ++i; // an over-long word is cut to its first 32 letters
                bool hasParam = false;
                bool negative = false;
                qint64 value = 0;
                // A '-' is a sign only when a digit follows.
                if (i < n && in[i] == '-' && i + 1 < n && std::isdigit(static_cast<unsigned char>(in[i + 1]))) {
                    negative = true;
                    ++i;
                }
                int digits = 0;
                while (i < n && std::isdigit(static_cast<unsigned char>(in[i]))) {
                    // Digits past the tenth are read but ignored so the value cannot overflow; the
                    // result is then clamped to the int range.
                    if (digits < 10)
                        value = value * 10 + (in[i] - '0');
                    ++digits;
                    ++i;
                    hasParam = true;
                }
                if (i < n && in[i] == ' ')
                    ++i; // the delimiting space belongs to the word
                value = qBound<qint64>(-2147483647LL, negative ? -value : value, 2147483647LL);
                // \bin N: the next N raw bytes are stepped over, becoming the picture's data
                // inside a picture; the count is cut to what is left, e.g. \bin5 with 3 bytes left
                // takes 3.
                if (word == "bin") {
                    // Raw bytes follow; never trust the count beyond the input's end.
                    const qsizetype count = qBound<qsizetype>(0, hasParam ? qsizetype(value) : 0, n - i);
                    if (st.dest == Dest::Pict && !pictures.isEmpty()) {
                        if (count > limits.MaxPicture)
                            throw EInOutError(QStringLiteral("A picture in the RTF document is larger than the editor takes."));
                        pictures.last().binary = in.mid(i, count);
                    }
                    i += count;
                    continue;
                }
                controlWord(word, hasParam, int(value));
            } else if (d == '\'') {
                // A byte in hex: \'hh.
                int value = 0;
                int got = 0;
                ++i;
                while (got < 2 && i < n && std::isxdigit(static_cast<unsigned char>(in[i]))) {
                    value = value * 16 + QByteArray(1, in[i]).toInt(nullptr, 16);
                    ++got;
                    ++i;
                }
                // A backslash-quote without hex digits is ignored.
                if (got == 0)
                    continue; // a cut escape
                // Hex escapes are bytes only in text and the font table; in other destinations
                // they count as one fallback character.
                if (st.dest == Dest::Text || st.dest == Dest::FontTable)
                    controlWord("'", true, value);
                else if (st.dest != Dest::Skip)
                    skipFallback();
            } else {
                controlSymbol(d);
                ++i;
            }
        } else if (c == '\r' || c == '\n') {
            ++i;
        } else {
            textByte(c);
            ++i;
        }
    }
    // A picture group still open at the end was cut off; its data is not used.
    if (!pictures.isEmpty())
        warn(QStringLiteral("unknown picture format;")); // cut off before its end
    flushRun();
    // The last paragraph keeps the properties in force at the end.
    QTextBlockFormat bf = cursor.blockFormat();
    bf.setAlignment(st.align);
    cursor.setBlockFormat(bf);
}

} // namespace

void TRtfReader::Read(const QByteArray& rtf, QTextCursor& cursor) {
    Warnings.clear();
    // Oversized input is refused before parsing begins.
    if (rtf.size() > Limits.MaxInput)
        throw EInOutError(QStringLiteral("The RTF document is larger than the editor takes."));
    Parser parser(Limits, cursor, Warnings);
    // The whole read is one edit block, closed also when parsing throws, before the exception goes
    // on to the caller.
    cursor.beginEditBlock();
    try {
        parser.Run(rtf);
    } catch (...) {
        cursor.endEditBlock();
        throw;
    }
    cursor.endEditBlock();
}
