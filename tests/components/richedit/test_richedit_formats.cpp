// The editor's style sheet and its file formats, driven without widgets.
#include "components/richedit/RVFormat.h"
#include "components/richedit/RVStyle.h"
#include "components/richedit/RtfReader.h"
#include "components/richedit/RtfWriter.h"
#include "components/richedit/HtmlFiles.h"
#include "components/richedit/RvfFormat.h"
#include "components/richedit/TextFiles.h"
#include "platform/Errors.h"

#include <QDir>
#include <QFile>
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextImageFormat>
#include <QUrl>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {
// Builds a path into the RTF corpus by literal concatenation, so the corpus macro must expand to a
// string literal; an empty name gives the directory itself, with its trailing slash.
QString corpus(const QString& name) { return QStringLiteral(QUILLMOOR_CORPUS_DIR "/rtf/striprtf/") + name; }

// Aborts the whole test run when a file can't be opened, so a missing corpus or export file is
// reported at once instead of comparing against empty data.
QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return f.readAll();
}

// The document's text, one paragraph a line, with line breaks inside paragraphs as new lines.
QString plainText(const QTextDocument& doc) {
    QString text = doc.toPlainText();
    // U+2028 is the line separator that a line break inside a paragraph leaves in the plain text;
    // turning it into a newline lets contentLines treat such a break as its own line.
    text.replace(QChar(0x2028), QLatin1Char('\n'));
    text.replace(QChar::Nbsp, QLatin1Char(' '));
    return text;
}

// Lines with their trailing blanks removed and blank lines dropped. A list item's marker
// (a symbol and a tab) is kept by our reader; the answers of the corpus leave it out.
QStringList contentLines(const QString& text) {
    QStringList out;
    for (QString line : text.split(QLatin1Char('\n'))) {
        // Strips a two-character list marker, such as "•\tItem" becoming "Item", while a table row
        // such as "A\tB\tC" keeps its first cell because that cell starts with a letter; "•\t"
        // alone is too short to strip.
        if (line.size() > 2 && line[1] == QLatin1Char('\t') && !line[0].isLetterOrNumber())
            line = line.mid(2);
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
        // After the trailing blanks are chopped, a line that held only whitespace is empty and is
        // dropped, so differences in blank lines between the reader and the answer files never
        // count.
        if (!line.trimmed().isEmpty())
            out << line;
    }
    return out;
}

// Reads into the cursor at the start of `doc`, which callers always pass empty, so the returned
// text is exactly what the reader produced; warnings are copied out only when a list is given.
QString readRtf(const QByteArray& rtf, QTextDocument& doc, QStringList* warnings = nullptr) {
    TRtfReader reader;
    QTextCursor cursor(&doc);
    reader.Read(rtf, cursor);
    if (warnings)
        *warnings = reader.Warnings;
    return plainText(doc);
}
} // namespace

// Each slot ending in _data fills rows for the slot of the same name without the suffix, and QTest
// runs that slot once per row.
class TestRicheditFormats : public QObject {
    Q_OBJECT
private slots:
    void conversionTable_data();
    void conversionTable();
    void linkStyles();
    void rtfCorpusText_data();
    void rtfCorpusText();
    void rtfCorpusWithoutAnswers_data();
    void rtfCorpusWithoutAnswers();
    void rtfFormatting();
    void rtfHostileInput_data();
    void rtfHostileInput();
    void rtfRoundTrip();
    void rtfReadByUnrtf();
    void htmlImportPictures();
    void htmlRoundTrip();
    void rvfRoundTrip();
    void textFiles_data();
    void textFiles();
};

// Start style, kind and parameter → the resulting number and the sheet's size afterwards.
// The sheet starts as "Normal text" (0) plus a bold style (1).
void TestRicheditFormats::conversionTable_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariant>("param");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("sheetSize");
    // Style 1 is already bold, so making normal text bold finds it instead of appending, and the
    // sheet stays at two styles.
    QTest::newRow("bold on an existing bold style is reused") << 0 << int(rvcBold) << QVariant(true) << 1 << 2;
    QTest::newRow("bold off returns to normal") << 1 << int(rvcBold) << QVariant(false) << 0 << 2;
    QTest::newRow("italic appends") << 0 << int(rvcItalic) << QVariant(true) << 2 << 3;
    QTest::newRow("underline on bold appends") << 1 << int(rvcUnderline) << QVariant(true) << 2 << 3;
    QTest::newRow("font name appends") << 0 << int(rvcFontName) << QVariant(QStringLiteral("Courier New")) << 2 << 3;
    // Expects the default style's font to match "ARIAL" when case is ignored, so no new style is
    // made.
    QTest::newRow("font name differing in case only is the same") << 0 << int(rvcFontName) << QVariant(QStringLiteral("ARIAL")) << 0 << 2;
    QTest::newRow("size appends") << 1 << int(rvcFontSize) << QVariant(24) << 2 << 3;
    QTest::newRow("size equal to the style's is the style") << 0 << int(rvcFontSize) << QVariant(10) << 0 << 2;
    // The size is limited to MaxFontSize before the search; since no style has that size yet, a
    // new one is appended as number 2.
    QTest::newRow("huge size is clamped") << 0 << int(rvcFontSize) << QVariant(100000) << 2 << 3;
    QTest::newRow("link appends a link style") << 0 << int(rvcMakeLink) << QVariant() << 2 << 3;
    QTest::newRow("text of a plain style is the style") << 0 << int(rvcMakeText) << QVariant() << 0 << 2;
    // Kind 99 is none of the rvc kinds, and Convert must hand back the start style unchanged.
    QTest::newRow("unknown kind keeps the style") << 1 << 99 << QVariant() << 1 << 2;
    // Style 57 does not exist in a two-style sheet; the row expects Convert to read style 0
    // instead, so bold gives the existing bold style 1.
    QTest::newRow("out-of-range start reads style 0") << 57 << int(rvcBold) << QVariant(true) << 1 << 2;
}

void TestRicheditFormats::conversionTable() {
    QFETCH(int, start);
    QFETCH(int, kind);
    QFETCH(QVariant, param);
    QFETCH(int, result);
    QFETCH(int, sheetSize);
    // A fresh sheet holds only style 0; appending a bold copy of it must give number 1, which sets
    // up the starting sheet the rows assume.
    TRVStyle sheet;
    TFontInfo bold = sheet.TextStyle(0);
    bold.Bold = true;
    QCOMPARE(sheet.FindOrAppend(bold), 1);
    TRVStyle::Conversion c;
    // All three fields come from the same variant, and Convert uses only the one its kind needs;
    // an empty variant gives false, an empty name and zero.
    c.On = param.toBool();
    c.FontName = param.toString();
    c.FontSize = param.toInt();
    QCOMPARE(sheet.Convert(start, kind, c), result);
    QCOMPARE(sheet.TextStyleCount(), sheetSize);
    // Only style 0 may be marked Standard; any style that Convert reuses or appends must not be.
    QVERIFY(!sheet.TextStyle(result).Standard || result == 0);
    if (kind == rvcFontSize && param.toInt() > MaxFontSize)
        QCOMPARE(sheet.TextStyle(result).Size, MaxFontSize);
}

void TestRicheditFormats::linkStyles() {
    TRVStyle sheet;
    // A link style is underlined, blue and flagged as hypertext; asking again for a link of the
    // same style must return the same number rather than append a duplicate.
    const int link = sheet.MakeLinkStyle(0);
    const TFontInfo& l = sheet.TextStyle(link);
    QVERIFY(l.Hypertext && l.Underline);
    QCOMPARE(l.Color, QColor(0, 0, 255));
    QCOMPARE(sheet.MakeLinkStyle(0), link);
    // Back to text: the plain style, not a blue underlined one.
    QCOMPARE(sheet.MakeTextStyle(link), 0);
    // A non-link style that looks like a link is a different style.
    TFontInfo lookalike = l;
    // The Hypertext flag is part of a style's identity, so a copy equal in every look but not a
    // link must not match the link style.
    lookalike.Hypertext = false;
    QVERIFY(sheet.FindOrAppend(lookalike) != link);
    // Two words made bold one after the other share the style made the first time.
    TRVStyle words;
    TRVStyle::Conversion on;
    on.On = true;
    // Converting the same start style twice with the same request must reuse the style made the
    // first time, leaving the sheet at two entries.
    const int first = words.Convert(0, rvcBold, on);
    QCOMPARE(words.Convert(0, rvcBold, on), first);
    QCOMPARE(words.TextStyleCount(), 2);
}

void TestRicheditFormats::rtfCorpusText_data() {
    QTest::addColumn<QString>("name");
    // One row per answer file; chopped(4) drops ".ans", so the test opens the matching ".rtf" of
    // the same base name.
    for (const QString& ans : QDir(corpus(QString())).entryList({QStringLiteral("*.ans")}))
        QTest::newRow(qPrintable(ans)) << ans.chopped(4);
}

void TestRicheditFormats::rtfCorpusText() {
    QFETCH(QString, name);
    QTextDocument doc;
    const QString text = readRtf(readFile(corpus(name + QStringLiteral(".rtf"))), doc);
    const QStringList expected = contentLines(QString::fromUtf8(readFile(corpus(name + QStringLiteral(".ans")))));
    // Both sides pass through contentLines, so only the order and content of non-blank lines must
    // match.
    QCOMPARE(contentLines(text), expected);
}

void TestRicheditFormats::rtfCorpusWithoutAnswers_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("phrase");
    // Tables are read as text: cells split by tabs, one row a line.
    const QString table = QStringLiteral("Text\nA\tB\tC\nD\tE\tF\nG\tH\tI\nBlah");
    QTest::newRow("msword") << QStringLiteral("msword") << QStringLiteral("This is a test file.");
    QTest::newRow("mac code page") << QStringLiteral("mac") << QStringLiteral("This file has been created by \u201COffice for Mac\u201D.\n\n\u3053\u306E\u30D5\u30A1\u30A4\u30EB\u306F");
    QTest::newRow("table-word") << QStringLiteral("table-word") << table;
    QTest::newRow("table-libre") << QStringLiteral("table-libre") << table;
    QTest::newRow("table-gdoc") << QStringLiteral("table-gdoc") << table;
    QTest::newRow("table-libre-japanese") << QStringLiteral("table-libre-japanese")
        << QStringLiteral("\u59D3\t\u540D\t\u6027\u5225\n\u5C71\u7530\t\u592A\u90CE\tMale (\u7537)");
}

void TestRicheditFormats::rtfCorpusWithoutAnswers() {
    QFETCH(QString, name);
    QFETCH(QString, phrase);
    QTextDocument doc;
    const QString text = readRtf(readFile(corpus(name + QStringLiteral(".rtf"))), doc);
    // A substring check, because these files have no answer file; on failure the first 300
    // characters of what was read are shown.
    QVERIFY2(text.contains(phrase), qPrintable(text.left(300)));
}

namespace {
// RTF picture data is written as hex digits, so the PNG bytes are hex-encoded before they are
// pasted into the test document.
QByteArray pngHex(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png.toHex();
}

// The fragment of `doc` whose text is `text`.
QTextFragment fragmentOf(const QTextDocument& doc, const QString& text) {
    // Returns the first fragment, in document order, whose whole text equals `text`; fragments
    // split wherever the format changes, so `text` must be one complete formatted run.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().text() == text)
                return it.fragment();
    // An invalid fragment has a default format, so a missing run makes the checks on its format
    // fail instead of crashing.
    return {};
}

QList<QTextImageFormat> imagesOf(const QTextDocument& doc) {
    QList<QTextImageFormat> out;
    // Each inline image is a fragment with an image char format, so collecting those gives every
    // picture in the document in order.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                out << it.fragment().charFormat().toImageFormat();
    return out;
}

QImage testImage() {
    QImage image(4, 2, QImage::Format_RGB32);
    image.fill(QColor(10, 200, 30));
    // Only the top-left pixel is red, so the pixel comparisons in the round trips catch a picture
    // that comes back flipped or shifted.
    image.setPixelColor(0, 0, QColor(255, 0, 0));
    return image;
}
} // namespace

void TestRicheditFormats::rtfFormatting() {
    const QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset0 Courier New;}}"
                           "{\\colortbl;\\red255\\green0\\blue0;}\n"
                           "\\pard\\qc {\\b bold}{\\i italic}{\\ul under}{\\f1\\fs40 big}{\\cf1 red}\\par\n"
                           "\\pard{\\field{\\*\\fldinst{HYPERLINK \"https://example.org/a\"}}{\\fldrslt{\\ul\\cf1 link}}}\\par\n"
                           "caf\\'e9 \\u8364? \\uc2\\u8212--end\\par\n"
                           "{\\pict\\pngblip\\picwgoal300\\pichgoal150 " +
                           pngHex(testImage()) + "}}";
    QTextDocument doc;
    QStringList warnings;
    const QString text = readRtf(rtf, doc, &warnings);
    // The sample uses only features the reader knows, so any warning at all fails the test and is
    // shown joined by spaces.
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char(' '))));
    QCOMPARE(contentLines(text), QStringList({QStringLiteral("bolditalicunderbigred"), QStringLiteral("link"),
                                              QStringLiteral("caf\u00E9 \u20AC \u2014end"), QStringLiteral("\uFFFC")}));
    QCOMPARE(doc.begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QVERIFY(fragmentOf(doc, QStringLiteral("bold")).charFormat().fontWeight() >= QFont::Bold);
    QVERIFY(fragmentOf(doc, QStringLiteral("italic")).charFormat().fontItalic());
    // Each group's formatting must stay inside its braces; the italic run must not pick up the
    // underline from the group that follows it.
    QVERIFY(!fragmentOf(doc, QStringLiteral("italic")).charFormat().fontUnderline());
    QVERIFY(fragmentOf(doc, QStringLiteral("under")).charFormat().fontUnderline());
    const QTextCharFormat big = fragmentOf(doc, QStringLiteral("big")).charFormat();
    QCOMPARE(big.fontFamilies().toStringList().value(0), QStringLiteral("Courier New"));
    QCOMPARE(big.fontPointSize(), 20.0);
    QCOMPARE(fragmentOf(doc, QStringLiteral("red")).charFormat().foreground().color(), QColor(255, 0, 0));
    const QTextCharFormat link = fragmentOf(doc, QStringLiteral("link")).charFormat();
    QVERIFY(link.isAnchor());
    QCOMPARE(link.anchorHref(), QStringLiteral("https://example.org/a"));
    const QList<QTextImageFormat> images = imagesOf(doc);
    QCOMPARE(images.size(), 1);
    // Matches 300 twips, which is 300/1440 inch, at 96 pixels per inch: 300 / 1440 × 96 = 20.
    QCOMPARE(images[0].width(), 20.0); // 300 twips
    // The image format's name is the key of the resource the reader registered in the document, so
    // the decoded picture itself can be checked.
    QCOMPARE(doc.resource(QTextDocument::ImageResource, QUrl(images[0].name())).value<QImage>().pixelColor(0, 0),
             QColor(255, 0, 0));
    // Style numbers: every run gets one, equal formatting shares it.
    TRVStyle sheet;
    // AssignStyles stores a style number on each run's char format under RVStyleNoProperty, adding
    // styles to the sheet where none match.
    AssignStyles(doc, sheet);
    const int linkNo = fragmentOf(doc, QStringLiteral("link")).charFormat().property(RVStyleNoProperty).toInt();
    QVERIFY(sheet.TextStyle(linkNo).Hypertext);
    // Assigning styles must keep the run's link target along with its new style number.
    QCOMPARE(fragmentOf(doc, QStringLiteral("link")).charFormat().anchorHref(), QStringLiteral("https://example.org/a"));
}

void TestRicheditFormats::rtfHostileInput_data() {
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("warning");
    // Two hundred thousand open braces, never closed, must be refused with an EInOutError rather
    // than read.
    QTest::newRow("deep groups") << QByteArray("{\\rtf1 a" + QByteArray(200000, '{') + "b") << true << QString() << QString();
    // Four hundred nested groups, each closed, must still read normally as "ab".
    QTest::newRow("deep but allowed") << QByteArray("{\\rtf1 a" + QByteArray(400, '{') + "b" + QByteArray(400, '}') + "}")
                                      << false << QStringLiteral("ab") << QString();
    // The byte count after \bin is far larger than the data that follows; the reader must not
    // trust it, keeps "x" and warns about the picture.
    QTest::newRow("huge bin count") << QByteArray("{\\rtf1 x{\\pict\\pngblip\\bin2147483647 abc}}") << false << QStringLiteral("x")
                                    << QStringLiteral("unknown picture format;");
    QTest::newRow("negative bin count") << QByteArray("{\\rtf1 x\\bin-5 y}") << false << QStringLiteral("xy") << QString();
    QTest::newRow("truncated hex picture") << QByteArray("{\\rtf1 x{\\pict\\pngblip 89504e470d0a1a0a000") << false << QStringLiteral("x")
                                           << QStringLiteral("unknown picture format;");
    QTest::newRow("unknown picture kind") << QByteArray("{\\rtf1 x{\\pict\\wmetafile8 0102}y}") << false << QStringLiteral("xy")
                                          << QStringLiteral("unknown picture format;");
    // A control word of a hundred thousand letters with a twenty-digit parameter, too large for an
    // int, must be skipped; the space after it is its delimiter, leaving "ab".
    QTest::newRow("endless control word") << QByteArray("{\\rtf1 a\\" + QByteArray(100000, 'x') + "99999999999999999999 b}")
                                          << false << QStringLiteral("ab") << QString();
    // A million bytes of empty group pairs must read through to "ab".
    QTest::newRow("many empty groups") << QByteArray("{\\rtf1 a" + QByteArray("{}").repeated(500000) + "b}") << false
                                       << QStringLiteral("ab") << QString();
    // Closing braces past the outer group are tolerated, and the text after them is still read,
    // giving "a b".
    QTest::newRow("extra closing braces") << QByteArray("{\\rtf1 a}}}} b") << false << QStringLiteral("a b") << QString();
    QTest::newRow("cut hex escape") << QByteArray("{\\rtf1 a\\'") << false << QStringLiteral("a") << QString();
    // Input that doesn't start as RTF is refused outright.
    QTest::newRow("not rtf") << QByteArray("<html>hello</html>") << true << QString() << QString();
}

void TestRicheditFormats::rtfHostileInput() {
    QFETCH(QByteArray, rtf);
    QFETCH(bool, refused);
    QFETCH(QString, text);
    QFETCH(QString, warning);
    QTextDocument doc;
    QStringList warnings;
    // A row either reads to its text or throws EInOutError; any other exception type leaves this
    // block and fails the test.
    try {
        const QString got = readRtf(rtf, doc, &warnings);
        QVERIFY2(!refused, "the reader took input it must refuse");
        // Only the ends are trimmed, so text is compared apart from leading or trailing blanks and
        // line ends.
        QCOMPARE(got.trimmed(), text);
        // An empty expected warning means warnings are not checked for that row; otherwise the
        // list must hold that exact string.
        if (!warning.isEmpty())
            QVERIFY(warnings.contains(warning));
    } catch (const EInOutError& e) {
        // Being refused is correct only for rows marked refused, and the exception must explain
        // itself with a non-empty message.
        QVERIFY2(refused, qPrintable(e.Message));
        QVERIFY(!e.Message.isEmpty());
    }
}

namespace {
// A document with everything the writer knows.
void fillSample(QTextDocument& doc) {
    QTextCursor c(&doc);
    TRVStyle sheet;
    // Style 0 of a fresh sheet, turned into a char format tagged as style number 0, is the base
    // every other run here copies.
    QTextCharFormat plain = CharFormatOf(sheet.TextStyle(0), 0);
    // Braces and a single backslash are special characters in RTF, so the writer must escape them
    // for the text to come back unchanged.
    c.insertText(QStringLiteral("Plain {braces} \\ back "), plain);
    QTextCharFormat bold = plain;
    bold.setFontWeight(QFont::Bold);
    bold.setFontPointSize(18);
    c.insertText(QStringLiteral("Bold big"), bold);
    QTextCharFormat italic = plain;
    italic.setFontItalic(true);
    italic.setFontFamilies(QStringList{QStringLiteral("Courier New")});
    italic.setForeground(QColor(200, 10, 20));
    // The emoji lies outside the basic plane and is a surrogate pair in QString, alongside
    // Vietnamese, euro and accented letters.
    c.insertText(QStringLiteral(" Vi\u1EC7t \u20AC caf\u00E9 \U0001F600"), italic);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    // The centred block is the second paragraph, which the round trips check through
    // begin().next().
    c.insertBlock(centred);
    QTextCharFormat link = plain;
    link.setAnchor(true);
    link.setAnchorHref(QStringLiteral("https://example.org/?a=1&b=2"));
    link.setFontUnderline(true);
    link.setForeground(QColor(0, 0, 255));
    c.insertText(QStringLiteral("a link"), link);
    c.insertBlock(QTextBlockFormat());
    // The picture is registered as a document resource before the image format refers to it by the
    // same name.
    doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("pic.png")), testImage());
    QTextImageFormat image;
    image.setName(QStringLiteral("pic.png"));
    image.setWidth(4);
    image.setHeight(2);
    c.insertImage(image);
    // The tab and word after the picture put it mid-line in the third paragraph.
    c.insertText(QStringLiteral("\tafter"), plain);
}
} // namespace

void TestRicheditFormats::rtfRoundTrip() {
    QTextDocument original;
    fillSample(original);
    const QByteArray rtf = WriteRtf(original);
    QTextDocument back;
    QStringList warnings;
    const QString text = readRtf(rtf, back, &warnings);
    QVERIFY(warnings.isEmpty());
    // Plain text must match exactly, including the tab, the surrogate pair and the picture's
    // replacement character.
    QCOMPARE(text, plainText(original));
    const QTextCharFormat bold = fragmentOf(back, QStringLiteral("Bold big")).charFormat();
    QVERIFY(bold.fontWeight() >= QFont::Bold);
    QCOMPARE(bold.fontPointSize(), 18.0);
    const QTextCharFormat italic = fragmentOf(back, QStringLiteral(" Vi\u1EC7t \u20AC caf\u00E9 \U0001F600")).charFormat();
    QVERIFY(italic.fontItalic());
    QCOMPARE(italic.fontFamilies().toStringList().value(0), QStringLiteral("Courier New"));
    QCOMPARE(italic.foreground().color(), QColor(200, 10, 20));
    QCOMPARE(back.begin().next().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QCOMPARE(fragmentOf(back, QStringLiteral("a link")).charFormat().anchorHref(), QStringLiteral("https://example.org/?a=1&b=2"));
    const QList<QTextImageFormat> images = imagesOf(back);
    QCOMPARE(images.size(), 1);
    // Converting to RGB32 makes the comparison about pixels, not about the image format the reader
    // returns; PNG is lossless, so the pixels must match exactly.
    QCOMPARE(back.resource(QTextDocument::ImageResource, QUrl(images[0].name())).value<QImage>().convertToFormat(QImage::Format_RGB32),
             testImage());
    // Our output is plain 7-bit text.
    for (char ch : rtf)
        QVERIFY(uchar(ch) < 0x80);
}

void TestRicheditFormats::rtfReadByUnrtf() {
    const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
    // A missing tool fails the test rather than skipping it, so this test needs unrtf on the
    // machine.
    if (unrtf.isEmpty())
        QFAIL("unrtf is not installed (scripts/deps/composer.list)");
    QTextDocument original;
    fillSample(original);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("sample.rtf")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(WriteRtf(original));
    file.close();
    QProcess process;
    process.setWorkingDirectory(dir.path()); // unrtf writes the pictures it finds beside it
    process.start(unrtf, {QStringLiteral("--html"), file.fileName()});
    // Waits at most 30 seconds for the tool to finish.
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    QVERIFY2(html.contains(QLatin1String("Plain {braces} \\ back")), qPrintable(html.right(2000)));
    // Other tags may sit between the bold tag and the text.
    QVERIFY(html.contains(QRegularExpression(QStringLiteral("<b>(<[^>]*>)*Bold big"))));
    // #c80a14 is the italic run's colour 200, 10, 20 in hex: c8, 0a, 14.
    QVERIFY(html.contains(QRegularExpression(QStringLiteral("Courier New\"><font size=\"\\d\"><i><font color=\"#c80a14\"> Vi"))));
    QString text = html;
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    // With tags stripped, the characters appear as HTML entities; 7879 is 0x1EC7, the Vietnamese
    // letter in the sample.
    QVERIFY2(text.contains(QLatin1String(" Vi&#7879;t &euro; caf&eacute; ")), qPrintable(text));
    QVERIFY(html.contains(QLatin1String("https://example.org/?a=1&b=2")));
    QVERIFY(html.contains(QLatin1String("<center>")));
    QVERIFY(html.contains(QLatin1String("after")));
}


void TestRicheditFormats::htmlImportPictures() {
    // One page referring to a .jpeg and a .jpg picture, a missing one, a remote one and an
    // absolute path: the two local pictures show, the rest is left out.
    QTemporaryDir dir;
    // The same picture saved as .jpeg at the top and as .jpg in a subfolder; a third copy saved as
    // PNG is referred to by its absolute path.
    QVERIFY(testImage().save(dir.filePath(QStringLiteral("a.jpeg")), "JPEG"));
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    QVERIFY(testImage().save(dir.filePath(QStringLiteral("sub/b.jpg")), "JPEG"));
    QVERIFY(testImage().save(dir.filePath(QStringLiteral("c.png")), "PNG"));
    // The second picture is written with a backslash, so a relative path with a backslash must
    // still find sub/b.jpg.
    const QString html = QStringLiteral("<p>one <img src=\"a.jpeg\"> two <img src=\"sub\\b.jpg\"> three"
                                        "<img src=\"missing.gif\"><img src=\"http://127.0.0.1:1/x.png\">"
                                        "<img src=\"%1\"> <a href=\"https://example.org/\">link</a></p>")
                             .arg(dir.filePath(QStringLiteral("c.png")));
    QTextDocument doc;
    QTextCursor cursor(&doc);
    QStringList warnings;
    ImportHtml(html, dir.path(), cursor, &warnings);
    const QList<QTextImageFormat> images = imagesOf(doc);
    // Exactly two means the backslash path was found and the absolute path was left out even
    // though that file exists.
    QCOMPARE(images.size(), 2);
    for (const QTextImageFormat& f : images)
        QCOMPARE(doc.resource(QTextDocument::ImageResource, QUrl(f.name())).value<QImage>().size(), QSize(4, 2));
    // The pictures that are left out give at least one "unknown picture format;" warning.
    QVERIFY(warnings.contains(QStringLiteral("unknown picture format;")));
    QCOMPARE(fragmentOf(doc, QStringLiteral("link")).charFormat().anchorHref(), QStringLiteral("https://example.org/"));
}

void TestRicheditFormats::htmlRoundTrip() {
    QTextDocument original;
    fillSample(original);
    QTemporaryDir dir;
    // A file of the export's picture name that the export did not write stays as it was.
    QFile foreign(dir.filePath(QStringLiteral("img1.png")));
    QVERIFY(foreign.open(QIODevice::WriteOnly));
    foreign.write("not ours");
    foreign.close();
    // Both export styles, with and without CSS, write into the same directory that holds the
    // foreign file.
    for (bool css : {true, false}) {
        const QString page = dir.filePath(css ? QStringLiteral("css.html") : QStringLiteral("simple.html"));
        // Returns the picture files the export wrote; the sample has one picture, so exactly one
        // name is expected.
        const QStringList written = ExportHtml(original, page, QStringLiteral("Title <1>"), QStringLiteral("img"), css);
        QCOMPARE(written.size(), 1);
        // The export must choose another name rather than overwrite the existing img1.png, whose
        // bytes are checked next.
        QVERIFY(!written[0].endsWith(QLatin1String("/img1.png")));
        QCOMPARE(readFile(dir.filePath(QStringLiteral("img1.png"))), QByteArray("not ours"));
        const QString html = QString::fromUtf8(readFile(page));
        // The title must come out HTML-escaped in the page.
        QVERIFY(html.contains(QLatin1String("Title &lt;1&gt;")));
        QTextDocument back;
        QTextCursor cursor(&back);
        QStringList warnings;
        // Importing relative to the export's directory lets the page's picture reference find the
        // file the export just wrote.
        ImportHtml(html, dir.path(), cursor, &warnings);
        QVERIFY2(warnings.isEmpty(), css ? "css" : "simple");
        QCOMPARE(plainText(back).trimmed(), plainText(original).trimmed());
        QVERIFY(fragmentOf(back, QStringLiteral("Bold big")).charFormat().fontWeight() >= QFont::Bold);
        QCOMPARE(fragmentOf(back, QStringLiteral("Bold big")).charFormat().fontPointSize(), 18.0);
        QCOMPARE(fragmentOf(back, QStringLiteral("a link")).charFormat().anchorHref(),
                 QStringLiteral("https://example.org/?a=1&b=2"));
        const QList<QTextImageFormat> images = imagesOf(back);
        QCOMPARE(images.size(), 1);
        QCOMPARE(back.resource(QTextDocument::ImageResource, QUrl(images[0].name())).value<QImage>().convertToFormat(QImage::Format_RGB32),
                 testImage());
    }
}

void TestRicheditFormats::rvfRoundTrip() {
    QTextDocument original;
    fillSample(original);
    QTextCursor end(&original);
    // The extra blocks go after the sample, so the file also carries a paragraph with a horizontal
    // rule and a final paragraph.
    end.movePosition(QTextCursor::End);
    QTextBlockFormat rule;
    // A ruler width of 100 percent marks the new empty block as a horizontal rule.
    rule.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, QTextLength(QTextLength::PercentageLength, 100));
    end.insertBlock(rule);
    end.insertBlock(QTextBlockFormat());
    end.insertText(QStringLiteral("last"));
    TRVStyle sheet;
    // Style numbers must be on every run before WriteRvf writes the sheet alongside the text.
    AssignStyles(original, sheet);
    const int sheetSize = sheet.TextStyleCount();
    const QByteArray rvf = WriteRvf(original, sheet);

    TRVStyle other; // a fresh sheet gets the file's styles
    QTextDocument back;
    QTextCursor cursor(&back);
    QStringList warnings;
    ReadRvf(rvf, cursor, other, warnings);
    QVERIFY(warnings.isEmpty());
    // The fresh sheet must end with exactly as many styles as were written, no more and no fewer.
    QCOMPARE(other.TextStyleCount(), sheetSize);
    QCOMPARE(back.toPlainText(), original.toPlainText());
    QCOMPARE(back.blockCount(), original.blockCount());
    // Block by block, alignment and the presence of a rule must match, pairing the two documents'
    // blocks in order.
    for (QTextBlock a = original.begin(), b = back.begin(); a.isValid(); a = a.next(), b = b.next()) {
        QCOMPARE(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, a.blockFormat().alignment() & Qt::AlignHorizontal_Mask);
        QCOMPARE(b.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth),
                 a.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth));
    }
    const QTextCharFormat link = fragmentOf(back, QStringLiteral("a link")).charFormat();
    QCOMPARE(link.anchorHref(), QStringLiteral("https://example.org/?a=1&b=2"));
    // The link run's style number must point into the receiving sheet at a style flagged as
    // hypertext.
    QVERIFY(other.TextStyle(link.property(RVStyleNoProperty).toInt()).Hypertext);
    QCOMPARE(imagesOf(back).size(), 1);
    // Reading into a sheet that has the styles already adds none.
    QTextDocument again;
    QTextCursor againCursor(&again);
    // The same file read again into the sheet that already has its styles must find every one of
    // them.
    ReadRvf(rvf, againCursor, other, warnings);
    QCOMPARE(other.TextStyleCount(), sheetSize);

    // Damaged files: every cut of the file and a few bad counts are refused, inserting nothing.
    QList<QByteArray> damaged;
    // Cuts at zero bytes, at 5 and 12, at half and one byte short of the end.
    for (qsizetype cut : {qsizetype(0), qsizetype(5), qsizetype(12), rvf.size() / 2, rvf.size() - 1})
        damaged << rvf.left(cut);
    QByteArray hugeCount = rvf;
    // The name marks these four bytes as a count; the damaged copy must be refused all the same.
    hugeCount[12] = '\xff', hugeCount[13] = '\xff', hugeCount[14] = '\xff', hugeCount[15] = '\x7f';
    damaged << hugeCount;
    QByteArray newer = rvf;
    newer[8] = '\x09';
    // A copy with byte 8 changed and a copy with one extra byte at the end must be refused as
    // well.
    damaged << newer << rvf + "x";
    for (const QByteArray& bad : damaged) {
        QTextDocument doc;
        QTextCursor c(&doc);
        TRVStyle s;
        // Each bad file must throw EInOutError, and the target document must stay empty, so
        // nothing is inserted before the failure is found.
        QVERIFY_THROWS_EXCEPTION(EInOutError, ReadRvf(bad, c, s, warnings));
        QVERIFY(doc.isEmpty());
    }
}

void TestRicheditFormats::textFiles_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("unicode");
    QTest::addColumn<QString>("text");
    QTest::newRow("ascii") << QByteArray("plain") << false << QStringLiteral("plain");
    // In Windows-1252, byte e9 is é and byte 80 is the euro sign.
    QTest::newRow("windows-1252") << QByteArray("caf\xe9 \x80") << false << QStringLiteral("caf\u00E9 \u20AC");
    // The three UTF-8 bytes e1 bb 87 encode U+1EC7.
    QTest::newRow("utf-8") << QByteArray("Vi\xe1\xbb\x87t") << true << QStringLiteral("Vi\u1EC7t");
    // The explicit length of 6 keeps the zero bytes of the little-endian UTF-16 text after the ff
    // fe mark, which a plain literal would stop at.
    QTest::newRow("utf-16 with mark") << QByteArray("\xff\xfe" "a\0\xe9\0", 6) << true << QStringLiteral("a\u00E9");
}

void TestRicheditFormats::textFiles() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, unicode);
    QFETCH(QString, text);
    QCOMPARE(IsUnicodeText(bytes), unicode);
    QCOMPARE(unicode ? DecodeUnicodeText(bytes) : DecodeAnsiText(bytes), text);
    // Whatever the input was, text encoded as Unicode must decode back to the same string.
    QCOMPARE(DecodeUnicodeText(EncodeUnicodeText(text)), text);
}

// Creates the application object and runs every private slot, each _data slot feeding its test.
QTEST_MAIN(TestRicheditFormats)
#include "test_richedit_formats.moc"
