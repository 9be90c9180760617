/*
 * Moves rich text between HTML and a QTextDocument. Import parses into a scratch document that
 * loads no resources and walks its picture characters from the end. It resolves each picture to a
 * local file or a base64 data address within the limits, drops the ones that fail, registers the
 * rest in the target under fresh names and inserts the fragment at the cursor. Export clones the
 * document and writes each distinct picture once as a PNG under an unused name. It then renames
 * the pictures in the clone and saves either Qt's HTML or SimpleHtml's output; picturesOf lists
 * picture positions for both directions.
 */
#include "components/richedit/HtmlFiles.h"

#include "platform/Errors.h"
#include "platform/Files.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QHash>
#include <QImageReader>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextImageFormat>
#include <QUrl>

namespace {

// Never fetches anything while the HTML is parsed: pictures are resolved afterwards.
class TNoFetchDocument : public QTextDocument {
protected:
    // Returning an empty variant for every resource keeps setHtml from reading files or URLs; the
    // picture names stay in the image formats for later resolution.
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

QImage readPicture(QIODevice* device, const QByteArray& format, const THtmlLimits& limits) {
    QImageReader reader(device, format);
    // size() reads only the header, so an oversized picture is refused before any pixels are
    // decoded. When the header gives no valid size, the check is skipped and read() decides.
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > limits.MaxPictureSide || size.height() > limits.MaxPictureSide))
        return {};
    return reader.read();
}

// The picture an <img> source names, or a null image.
QImage resolvePicture(const QString& source, const QString& baseFolder, const THtmlLimits& limits) {
    if (source.startsWith(QLatin1String("data:image/"), Qt::CaseInsensitive)) {
        const qsizetype comma = source.indexOf(QLatin1Char(','));
        // Only base64 data addresses are accepted. Base64 needs 4 characters per 3 bytes, so with
        // MaxPicture at 32 MiB the comma plus payload may hold at most 33554432 * 4 / 3 + 4 =
        // 44739246 characters.
        if (comma < 0 || !source.left(comma).endsWith(QLatin1String(";base64"), Qt::CaseInsensitive) ||
            source.size() - comma > limits.MaxPicture * 4 / 3 + 4)
            return {};
        QByteArray bytes = QByteArray::fromBase64(source.mid(comma + 1).toLatin1());
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        // An empty format makes QImageReader detect the kind from the bytes, whatever image type
        // the address names.
        return readPicture(&buffer, QByteArray(), limits);
    }
    // A relative file name only: no scheme, no absolute path.
    QString name = QUrl::fromPercentEncoding(source.toUtf8());
    // Backslashes become slashes before the checks, so C:\pic.png is caught by the drive-letter
    // test and \\host\pic.png by the leading-slash test.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty() || name.contains(QLatin1String("://")) || name.startsWith(QLatin1Char('/')) ||
        (name.size() > 1 && name[1] == QLatin1Char(':')) || name.contains(QChar(0)))
        return {};
    // The query is cut after percent-decoding, so pic.png?v=2 reads pic.png.
    const qsizetype query = name.indexOf(QLatin1Char('?'));
    if (query >= 0)
        name.truncate(query);
    // The suffix picks the decoder; any other suffix, or none, rejects the picture.
    const QString suffix = QFileInfo(name).suffix().toLower();
    QByteArray format;
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") || suffix == QLatin1String("jpe"))
        format = "JPEG";
    else if (suffix == QLatin1String("gif"))
        format = "GIF";
    else if (suffix == QLatin1String("bmp"))
        format = "BMP";
    else if (suffix == QLatin1String("png"))
        format = "PNG";
    else if (suffix == QLatin1String("ico"))
        format = "ICO";
    else
        return {};
    QFile file(QDir(baseFolder).filePath(name));
    // The file must be a regular file of at most MaxPicture bytes, checked before it is opened.
    if (!QFileInfo(file.fileName()).isFile() || file.size() > limits.MaxPicture || !file.open(QIODevice::ReadOnly))
        return {};
    QImage image = readPicture(&file, format, limits);
    if (image.isNull()) {
        file.seek(0); // a picture whose name lies about its kind
        image = readPicture(&file, QByteArray(), limits);
    }
    return image;
}

// One character position that shows a picture, together with that character's image format.
struct PictureRef {
    int position;
    QTextImageFormat format;
};

// Identical adjacent pictures share one fragment, so each of the fragment's characters gets its
// own entry, in document order.
QList<PictureRef> picturesOf(const QTextDocument& doc) {
    QList<PictureRef> out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                for (int n = 0; n < it.fragment().length(); ++n)
                    out.append({it.fragment().position() + n, it.fragment().charFormat().toImageFormat()});
    return out;
}

// Numbers the imports so that each import's resource names, html<serial>_<index>.png, differ from
// those of earlier imports in this process.
int importSerial = 0;

} // namespace

void ImportHtml(const QString& html, const QString& baseFolder, QTextCursor& cursor, QStringList* warnings,
                const THtmlLimits& limits) {
    // The limit is checked before any parsing.
    if (html.size() > limits.MaxInput)
        throw EInOutError(QStringLiteral("The HTML document is larger than the editor takes."));
    TNoFetchDocument temp;
    temp.setHtml(html);
    QTextDocument* target = cursor.document();
    const int serial = ++importSerial;
    QList<PictureRef> pictures = picturesOf(temp);
    QList<QPair<QString, QImage>> found;
    // From the end, so removing a picture keeps the earlier positions.
    int kept = 0;
    for (qsizetype i = pictures.size() - 1; i >= 0; --i) {
        const PictureRef& ref = pictures[i];
        QTextCursor at(&temp);
        at.setPosition(ref.position);
        at.setPosition(ref.position + 1, QTextCursor::KeepAnchor);
        // Once MaxPictures pictures are kept, the rest are not resolved and are removed like
        // unreadable ones. Counting runs from the end, so with a limit of 2 and three pictures,
        // the first picture in the text goes.
        QImage image = kept < limits.MaxPictures ? resolvePicture(ref.format.name(), baseFolder, limits) : QImage();
        if (image.isNull()) {
            at.removeSelectedText();
            // The warning is added once per list, however many pictures fail.
            if (warnings && !warnings->contains(QStringLiteral("unknown picture format;")))
                *warnings << QStringLiteral("unknown picture format;");
            continue;
        }
        ++kept;
        // i is the picture's index in document order, so names are unique within one import: the
        // third picture of import 5 becomes html5_2.png.
        const QString name = QStringLiteral("html%1_%2.png").arg(serial).arg(i);
        QTextImageFormat f = ref.format;
        f.setName(name);
        // Sizes given in the HTML are kept; only when neither is set does the picture's pixel size
        // apply.
        if (f.width() <= 0 && f.height() <= 0) {
            f.setWidth(image.width());
            f.setHeight(image.height());
        }
        at.setCharFormat(f);
        found.append({name, image});
    }
    // The resources go into the target before the fragment, so the inserted image formats find
    // their pictures by name.
    for (const auto& [name, image] : found)
        target->addResource(QTextDocument::ImageResource, QUrl(name), image);
    cursor.insertFragment(QTextDocumentFragment(&temp));
}

namespace {
// The tests run in the order centre, right, justify; left alignment gives no attribute.
QString alignAttribute(Qt::Alignment a) {
    if (a & Qt::AlignHCenter)
        return QStringLiteral(" align=\"center\"");
    if (a & Qt::AlignRight)
        return QStringLiteral(" align=\"right\"");
    if (a & Qt::AlignJustify)
        return QStringLiteral(" align=\"justify\"");
    return {};
}
} // namespace

// Writes one p element per block, with pre-wrap on the body so runs of spaces survive. Within each
// block, every fragment becomes either img tags or nested inline markup.
QString SimpleHtml(const QTextDocument& document, const QString& title) {
    QString out = QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>") + title.toHtmlEscaped() +
                  QStringLiteral("</title>\n</head>\n<body style=\"white-space:pre-wrap\">\n");
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        // length() counts the block separator, so 1 means a block that holds nothing but its
        // horizontal rule.
        if (b.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth) && b.length() <= 1) {
            out += QStringLiteral("<hr>\n");
            continue;
        }
        out += QStringLiteral("<p") + alignAttribute(b.blockFormat().alignment()) + QLatin1Char('>');
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            const QTextCharFormat f = fr.charFormat();
            if (f.isImageFormat()) {
                const QTextImageFormat imf = f.toImageFormat();
                QString tag = QStringLiteral("<img src=\"") + imf.name().toHtmlEscaped() + QLatin1Char('"');
                if (imf.width() > 0)
                    tag += QStringLiteral(" width=\"%1\"").arg(qRound(imf.width()));
                if (imf.height() > 0)
                    tag += QStringLiteral(" height=\"%1\"").arg(qRound(imf.height()));
                tag += QStringLiteral(" alt=\"\">");
                // A fragment holding n identical pictures emits the tag n times.
                for (int n = 0; n < fr.length(); ++n)
                    out += tag;
                continue;
            }
            QString text = fr.text().toHtmlEscaped();
            // The document marks soft line breaks with U+2028, and each one becomes br.
            text.replace(QChar(0x2028), QStringLiteral("<br>"));
            const QStringList families = f.fontFamilies().toStringList();
            QString open = QStringLiteral("<font");
            if (!families.isEmpty())
                open += QStringLiteral(" face=\"") + families.first().toHtmlEscaped() + QLatin1Char('"');
            if (f.foreground().style() != Qt::NoBrush)
                open += QStringLiteral(" color=\"") + f.foreground().color().name() + QLatin1Char('"');
            open += QLatin1Char('>');
            QString inner = text;
            // The markup nests from the inside out: size span, b, i, u, s, then font, then a link
            // around everything. Underline is not written for anchors.
            if (f.hasProperty(QTextFormat::FontPointSize))
                inner = QStringLiteral("<span style=\"font-size:%1pt\">").arg(f.fontPointSize()) + inner + QStringLiteral("</span>");
            // The same bold threshold as FontInfoOf.
            if (f.fontWeight() >= QFont::DemiBold)
                inner = QStringLiteral("<b>") + inner + QStringLiteral("</b>");
            if (f.fontItalic())
                inner = QStringLiteral("<i>") + inner + QStringLiteral("</i>");
            if (f.fontUnderline() && !f.isAnchor())
                inner = QStringLiteral("<u>") + inner + QStringLiteral("</u>");
            if (f.fontStrikeOut())
                inner = QStringLiteral("<s>") + inner + QStringLiteral("</s>");
            inner = open + inner + QStringLiteral("</font>");
            if (f.isAnchor() && !f.anchorHref().isEmpty())
                inner = QStringLiteral("<a href=\"") + f.anchorHref().toHtmlEscaped() + QStringLiteral("\">") + inner +
                        QStringLiteral("</a>");
            out += inner;
        }
        out += QStringLiteral("</p>\n");
    }
    out += QStringLiteral("</body>\n</html>\n");
    return out;
}

QStringList ExportHtml(const QTextDocument& document, const QString& path, const QString& title,
                       const QString& imagePrefix, bool withCss) {
    const QDir folder = QFileInfo(path).absoluteDir();
    // Pictures are renamed in the clone, so the caller's document keeps its own resource names.
    std::unique_ptr<QTextDocument> copy(document.clone());
    QStringList written;
    // Lets a picture that appears several times be written only once, with every occurrence
    // pointing to the same file.
    QHash<QString, QString> fileOf; // picture name → file written for it
    int number = 0;
    for (const PictureRef& ref : picturesOf(document)) {
        const QString name = ref.format.name();
        QString file = fileOf.value(name);
        if (file.isEmpty()) {
            const QImage image = document.resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>();
            // A name without an image resource is skipped and keeps its old name in the output.
            if (image.isNull())
                continue;
            // Never over a file this export did not write.
            do
                file = imagePrefix + QString::number(++number) + QStringLiteral(".png");
            while (folder.exists(file));
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            // Encoded in memory first, so SaveFileAtomically receives the whole PNG at once.
            image.save(&buffer, "PNG");
            SaveFileAtomically(folder.filePath(file), png);
            written << folder.filePath(file);
            fileOf.insert(name, file);
        }
        QTextCursor at(copy.get());
        at.setPosition(ref.position);
        at.setPosition(ref.position + 1, QTextCursor::KeepAnchor);
        QTextImageFormat f = ref.format;
        f.setName(file);
        at.setCharFormat(f);
    }
    // Qt writes the title as it is; markup in it would break the page.
    copy->setMetaInformation(QTextDocument::DocumentTitle, title.toHtmlEscaped());
    // SimpleHtml escapes the title itself, so it gets the raw title rather than the escaped one
    // set in the metadata.
    const QString html = withCss ? copy->toHtml() : SimpleHtml(*copy, title);
    SaveFileAtomically(path, html.toUtf8());
    return written;
}
