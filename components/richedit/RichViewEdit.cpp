/*
 * Implements the rich-text editor on a QTextDocument whose character formats are tied to the
 * numbered text styles of the editor's TRVStyle sheet. StyleNoOf maps a format to a number,
 * reusing a stored number only while it still matches the sheet, and CharFormatOf turns a style's
 * font info and number back into a format. Formatting commands split the selection into text runs
 * with runsIn, convert each run's number and rewrite the run inside one edit block, keeping link
 * targets. Files are read into a separate document by replaceDocument, clipboard content straight
 * at the caret, and AssignStyles then re-ties the formats to the sheet; pictures are named image
 * resources that addPicture keeps unique.
 */
#include "components/richedit/RichViewEdit.h"

#include "components/richedit/HtmlFiles.h"
#include "components/richedit/RVFormat.h"
#include "components/richedit/RtfReader.h"
#include "components/richedit/RtfWriter.h"
#include "components/richedit/RvfFormat.h"
#include "components/richedit/TextFiles.h"
#include "platform/Errors.h"
#include "platform/Files.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QImage>
#include <QTextImageFormat>
#include <QUrl>

namespace {
// Clipboard format of the editor's own file format; on paste it is tried before any RTF, HTML or
// text.
const QString RvfMime = QStringLiteral("application/x-quillmoor-rvf");
// Every name under which RTF is put on the clipboard; on paste the first one present that fits
// under MaxClipboard is read.
const QStringList RtfMimes = {QStringLiteral("text/rtf"), QStringLiteral("application/rtf"), QStringLiteral("text/richtext")};
// Cap of 64 MiB on clipboard data: text beyond it is cut off, while a larger own-format, RTF or
// HTML payload is passed over for the next format.
constexpr qsizetype MaxClipboard = qsizetype(64) * 1024 * 1024;

// The editor's document never fetches a resource itself: pictures live in its resource
// cache, put there when inserted or read.
class TRVDocument : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    // An empty variant for every request, so a picture name with no entry in the document's
    // resource cache yields no image.
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

// A text run clipped to a range, with the character format it had when collected.
struct Segment {
    int from, to;
    QTextCharFormat format;
};

// The text runs (not pictures) overlapping [from, to), cut to that range.
QList<Segment> runsIn(const QTextDocument* doc, int from, int to) {
    QList<Segment> out;
    // Starts at the block holding `from` and stops at the first block that begins at or after
    // `to`; fragments of a block that lie outside the range are dropped by the a < z test.
    for (QTextBlock b = doc->findBlock(from); b.isValid() && b.position() < to; b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            // Clip the fragment to the range; e.g. a fragment at 5 of length 10 against [8, 12)
            // gives a = 8, z = 12.
            const int a = qMax(from, fr.position());
            const int z = qMin(to, fr.position() + fr.length());
            // Pictures are left out, so formatting commands never replace an image format with a
            // text format.
            if (a < z && !fr.charFormat().isImageFormat())
                out.append({a, z, fr.charFormat()});
        }
    return out;
}
} // namespace

TRichViewEdit::TRichViewEdit(QWidget* parent) : QTextEdit(parent) {
    // The document that fetches nothing is installed before anything is inserted, so pictures
    // resolve only through addResource.
    setDocument(new TRVDocument(this));
    setAcceptRichText(true);
    // Typing starts in style 0, and the document's default font is set to match it.
    setCurrentCharFormat(CharFormatOf(style.TextStyle(0), 0));
    document()->setDefaultFont(QFont(style.TextStyle(0).FontName, style.TextStyle(0).Size));
    // Every change of the caret's format re-announces the style number through CaretStyleChanged.
    connect(this, &QTextEdit::currentCharFormatChanged, this, [this] { emitCaretStyle(); });
}

// A stored style number is used only when it is in range and its style still has the same font as
// the format; otherwise the font is found in, or appended to, the sheet. E.g. a run tagged 3 that
// QTextEdit itself made bold fails SameFont and gets the number of a bold copy.
int TRichViewEdit::StyleNoOf(const QTextCharFormat& f) {
    if (f.hasProperty(RVStyleNoProperty)) {
        const int no = f.property(RVStyleNoProperty).toInt();
        if (no >= 0 && no < style.TextStyleCount() && style.TextStyle(no).SameFont(FontInfoOf(f)))
            return no;
    }
    return style.FindOrAppend(FontInfoOf(f));
}

int TRichViewEdit::CurTextStyleNo() const {
    // const_cast because StyleNoOf may append a style to the sheet when the caret's format matches
    // none.
    return const_cast<TRichViewEdit*>(this)->StyleNoOf(currentCharFormat());
}

void TRichViewEdit::SetCurTextStyleNo(int no) {
    // Numbers outside the sheet are clamped, so -1 gives style 0 and too large a number the last
    // style.
    no = qBound(0, no, style.TextStyleCount() - 1);
    QTextCharFormat f = CharFormatOf(style.TextStyle(no), no);
    // Typing inside a link keeps its target.
    const QTextCharFormat now = currentCharFormat();
    // A hypertext style carries no target, so the current anchor's href is copied and text typed
    // inside a link stays part of it; a style that is not hypertext drops the anchor.
    if (style.TextStyle(no).Hypertext && now.isAnchor()) {
        f.setAnchor(true);
        f.setAnchorHref(now.anchorHref());
    }
    setCurrentCharFormat(f);
    emitCaretStyle();
}

void TRichViewEdit::emitCaretStyle() { emit CaretStyleChanged(CurTextStyleNo()); }

void TRichViewEdit::ApplyStyleConversion(int kind) {
    const auto convert = [&](int no) {
        // The new number comes from OnStyleConversion when set, else from the sheet's Convert with
        // ConversionParams, and is clamped into the sheet, so a callback returning -1 yields style
        // 0.
        const int result = OnStyleConversion ? OnStyleConversion(no, kind) : style.Convert(no, kind, ConversionParams);
        return qBound(0, result, style.TextStyleCount() - 1);
    };
    QTextCursor c = textCursor();
    // Without a selection only the typing format changes.
    if (!c.hasSelection()) {
        SetCurTextStyleNo(convert(CurTextStyleNo()));
        return;
    }
    // Runs are collected before any change, because rewriting formats merges and splits the
    // fragments being walked.
    const QList<Segment> runs = runsIn(document(), c.selectionStart(), c.selectionEnd());
    // One edit block makes the whole conversion a single undo step.
    c.beginEditBlock();
    for (const Segment& run : runs) {
        const int no = convert(StyleNoOf(run.format));
        QTextCharFormat f = CharFormatOf(style.TextStyle(no), no);
        // The style's format has no target, so a run that was a link gets its href back.
        if (run.format.isAnchor()) {
            f.setAnchor(true);
            f.setAnchorHref(run.format.anchorHref());
        }
        // A cursor of its own per run leaves the user's selection untouched.
        QTextCursor part(document());
        part.setPosition(run.from);
        part.setPosition(run.to, QTextCursor::KeepAnchor);
        part.setCharFormat(f);
    }
    c.endEditBlock();
    emitCaretStyle();
}

void TRichViewEdit::SelectLinkAtEdges() {
    QTextCursor c = textCursor();
    if (!c.hasSelection())
        return;
    int from = c.selectionStart(), to = c.selectionEnd();
    // Finds the anchor fragment of pos's block that contains pos, sets a and z to its bounds and
    // returns its href; empty when pos is not in a link fragment, in which case a and z are left
    // unset.
    const auto linkAround = [&](int pos, int& a, int& z) {
        const QTextBlock b = document()->findBlock(pos);
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            if (pos >= fr.position() && pos < fr.position() + fr.length() && fr.charFormat().isAnchor()) {
                // Neighbouring fragments of the same target are the same link.
                a = fr.position();
                z = fr.position() + fr.length();
                return fr.charFormat().anchorHref();
            }
        }
        return QString();
    };
    int a, z;
    // When the selection starts inside a link, its start moves back to the link fragment's start.
    if (!linkAround(from, a, z).isEmpty())
        from = qMin(from, a);
    // The last selected character is to - 1; when it is in a link the end moves out to the
    // fragment's end. E.g. selection [4, 7) inside a link fragment [2, 10) becomes [2, 10).
    if (to > 0 && !linkAround(to - 1, a, z).isEmpty())
        to = qMax(to, z);
    // The selection keeps its direction: the anchor stays at the end it was at and the caret at
    // the other.
    const bool forward = c.position() >= c.anchor();
    c.setPosition(forward ? from : to);
    c.setPosition(forward ? to : from, QTextCursor::KeepAnchor);
    setTextCursor(c);
}

QString TRichViewEdit::FirstTagInSelection() const {
    const QTextCursor c = textCursor();
    // Only text runs are scanned, and a link with an empty href does not count.
    for (const Segment& run : runsIn(document(), c.selectionStart(), c.selectionEnd()))
        if (run.format.isAnchor() && !run.format.anchorHref().isEmpty())
            return run.format.anchorHref();
    return {};
}

void TRichViewEdit::SetSelectionTag(const QString& tag) {
    QTextCursor c = textCursor();
    if (!c.hasSelection())
        return;
    const QList<Segment> runs = runsIn(document(), c.selectionStart(), c.selectionEnd());
    c.beginEditBlock();
    for (const Segment& run : runs) {
        // Starts from the run's own format, so its style number and font stay as they were.
        QTextCharFormat f = run.format;
        if (tag.isEmpty()) {
            // Clearing both properties drops the link and keeps every other attribute of the run.
            f.clearProperty(QTextFormat::IsAnchor);
            f.clearProperty(QTextFormat::AnchorHref);
        } else {
            f.setAnchor(true);
            f.setAnchorHref(tag);
        }
        QTextCursor part(document());
        part.setPosition(run.from);
        part.setPosition(run.to, QTextCursor::KeepAnchor);
        part.setCharFormat(f);
    }
    c.endEditBlock();
    // The caret's format may have gained or lost its anchor.
    emitCaretStyle();
}

int TRichViewEdit::CaretItemStyle(bool* atEnd) const {
    const QTextCursor c = textCursor();
    const int pos = c.position();
    if (atEnd)
        *atEnd = false;
    if (pos == c.block().position())
        return -1; // no item before the caret in this paragraph
    const QTextBlock b = c.block();
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment fr = it.fragment();
        // pos > start and pos <= end picks the fragment holding the character before the caret; at
        // a boundary that is the earlier fragment. E.g. fragments [0, 5) and [5, 9) with the caret
        // at 5 pick the first, with atEnd true.
        if (pos > fr.position() && pos <= fr.position() + fr.length()) {
            // A picture before the caret counts as no text item.
            if (fr.charFormat().isImageFormat())
                return -1;
            if (atEnd) {
                // The item ends where a run of a different style or target starts.
                *atEnd = pos == fr.position() + fr.length();
            }
            return const_cast<TRichViewEdit*>(this)->StyleNoOf(fr.charFormat());
        }
    }
    return -1;
}

QString TRichViewEdit::addPicture(const QImage& image) {
    // Names count up from pictureSerial, which is only increased here, and skip any name already
    // in the resource cache, such as one read from a file.
    QString name;
    do
        name = QStringLiteral("pic%1.png").arg(++pictureSerial);
    while (document()->resource(QTextDocument::ImageResource, QUrl(name)).isValid());
    document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
    return name;
}

void TRichViewEdit::InsertPicture(const QImage& image) {
    // A null image inserts nothing; the image's pixel size becomes its displayed size.
    if (image.isNull())
        return;
    QTextImageFormat f;
    f.setName(addPicture(image));
    f.setWidth(image.width());
    f.setHeight(image.height());
    textCursor().insertImage(f);
}

void TRichViewEdit::AppendPicture(const QImage& image) {
    if (image.isNull())
        return;
    QTextImageFormat f;
    f.setName(addPicture(image));
    f.setWidth(image.width());
    f.setHeight(image.height());
    // A cursor of its own at the document's end, so the current selection is not replaced; the
    // caret then moves to just after the picture.
    QTextCursor c(document());
    c.movePosition(QTextCursor::End);
    c.insertImage(f);
    setTextCursor(c);
    ensureCursorVisible();
}

void TRichViewEdit::InsertBreak(int width, const QColor& color) {
    // The selection is replaced by an empty paragraph drawn as a full-width horizontal rule,
    // followed by a paragraph in the original block format that takes the text after the caret,
    // all as one undo step.
    QTextCursor c = textCursor();
    c.beginEditBlock();
    c.removeSelectedText();
    const QTextBlockFormat original = c.blockFormat();
    QTextBlockFormat rule;
    rule.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, QTextLength(QTextLength::PercentageLength, 100));
    // UserProperty + 2 carries the width, clamped to 1..100.
    rule.setProperty(QTextFormat::UserProperty + 2, qBound(1, width, 100));
    // Only a valid colour sets the rule's foreground; the comma operator puts both calls under the
    // one if.
    if (color.isValid())
        rule.setBackground(Qt::NoBrush), rule.setForeground(color);
    // Split the paragraph: the text after the caret moves below the rule.
    c.insertBlock(rule);
    // Text after the rule continues in the current typing format.
    c.insertBlock(original, currentCharFormat());
    c.endEditBlock();
    setTextCursor(c);
}

// Inserts in the typing format, replacing any selection.
void TRichViewEdit::InsertUnicodeText(const QString& text) { textCursor().insertText(text, currentCharFormat()); }

void TRichViewEdit::ReplaceCharBeforeCaret(const QString& text) {
    QTextCursor c = textCursor();
    c.clearSelection();
    // At a paragraph start there is no character of this paragraph to replace, so the text is
    // simply inserted.
    if (c.position() == c.block().position()) {
        c.insertText(text, currentCharFormat());
        setTextCursor(c);
        return;
    }
    const QTextCharFormat format = c.charFormat(); // the character before the caret
    c.beginEditBlock();
    // Selecting one character back and inserting over it replaces it; the edit block makes removal
    // and insertion one undo step.
    c.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
    c.insertText(text, format);
    c.endEditBlock();
    setTextCursor(c);
}

void TRichViewEdit::ClearDocument() {
    // Removes all text and resets the remaining block's format, but keeps the typing format
    // without its link, so new text continues in the last style without extending a link.
    QTextCursor c(document());
    c.select(QTextCursor::Document);
    const QTextCharFormat keep = currentCharFormat();
    c.beginEditBlock();
    c.removeSelectedText();
    c.setBlockFormat(QTextBlockFormat());
    c.endEditBlock();
    setTextCursor(c);
    QTextCharFormat typing = keep;
    typing.clearProperty(QTextFormat::IsAnchor);
    typing.clearProperty(QTextFormat::AnchorHref);
    setCurrentCharFormat(typing);
}

void TRichViewEdit::PasteText() {
    // The clipboard's text is cut to MaxClipboard characters; an empty clipboard does nothing.
    const QString text = QApplication::clipboard()->text().left(MaxClipboard);
    if (!text.isEmpty())
        InsertUnicodeText(text);
}

void TRichViewEdit::keyPressEvent(QKeyEvent* event) {
    // OnKeyDown sees the key first; when it returns true QTextEdit never handles it.
    if (OnKeyDown && OnKeyDown(event))
        return;
    QTextEdit::keyPressEvent(event);
}

// An empty variant for every resource, so pictures come only from the document's cache.
QVariant TRichViewEdit::loadResource(int, const QUrl&) { return {}; }

QMimeData* TRichViewEdit::createMimeDataFromSelection() const {
    // Qt's own mime data lists a fixed set of formats; ours lists what it holds.
    auto* data = new QMimeData;
    const QTextCursor c = textCursor();
    if (!c.hasSelection())
        return data;
    // The selection as a document of its own, with its pictures.
    QTextDocument part;
    // The fragment holds only picture names, so each image is fetched from this document's
    // resources below and added to `part`.
    QTextCursor(&part).insertFragment(c.selection());
    QTextDocument withData; // pictures inline for other programs' HTML readers
    QTextCursor(&withData).insertFragment(c.selection());
    // Both copies come from the same selection, so a picture fragment's position in `part` is its
    // position in `withData` too.
    for (QTextBlock b = part.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                const QString name = it.fragment().charFormat().toImageFormat().name();
                const QVariant image = document()->resource(QTextDocument::ImageResource, QUrl(name));
                part.addResource(QTextDocument::ImageResource, QUrl(name), image);
                QByteArray png;
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                image.value<QImage>().save(&buffer, "PNG");
                QTextCursor at(&withData);
                at.setPosition(it.fragment().position());
                at.setPosition(it.fragment().position() + it.fragment().length(), QTextCursor::KeepAnchor);
                QTextImageFormat f = it.fragment().charFormat().toImageFormat();
                // The picture is named by a data URL holding its PNG bytes in Base64, so the HTML
                // copy needs no files.
                f.setName(QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64()));
                at.setCharFormat(f);
            }
    // WriteRvf gets a copy of the sheet, so whatever it does with the sheet leaves this editor's
    // own unchanged.
    TRVStyle sheet = style;
    data->setData(RvfMime, WriteRvf(part, sheet));
    // One RTF byte array is offered under each RTF name.
    const QByteArray rtf = WriteRtf(part);
    for (const QString& mime : RtfMimes)
        data->setData(mime, rtf);
    data->setHtml(withData.toHtml());
    // Plain text is laid out at width 80 and given LF line ends.
    data->setText(DocumentText(part, 80).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    return data;
}

bool TRichViewEdit::canInsertFromMimeData(const QMimeData* source) const {
    // Accepts the own format and every RTF name besides what QTextEdit takes.
    if (source->hasFormat(RvfMime))
        return true;
    for (const QString& mime : RtfMimes)
        if (source->hasFormat(mime))
            return true;
    return QTextEdit::canInsertFromMimeData(source);
}

void TRichViewEdit::insertFromMimeData(const QMimeData* source) {
    if (isReadOnly())
        return;
    // Formats are tried in the order own format, RTF names, HTML, text; the first present and no
    // larger than MaxClipboard is read at the caret, replacing the selection, inside one edit
    // block.
    QTextCursor c = textCursor();
    c.beginEditBlock();
    try {
        c.removeSelectedText();
        bool done = false;
        QStringList warnings;
        if (source->hasFormat(RvfMime)) {
            const QByteArray rvf = source->data(RvfMime);
            if (rvf.size() <= MaxClipboard) {
                ReadRvf(rvf, c, style, warnings);
                done = true;
            }
        }
        for (const QString& mime : RtfMimes)
            if (!done && source->hasFormat(mime)) {
                const QByteArray rtf = source->data(mime);
                if (rtf.size() <= MaxClipboard) {
                    TRtfReader reader;
                    reader.Read(rtf, c);
                    done = true;
                }
            }
        if (!done && source->hasHtml() && source->html().size() <= MaxClipboard) {
            ImportHtml(source->html(), QString(), c, &warnings); // only inline (data:) pictures
            done = true;
        }
        if (!done && source->hasText())
            c.insertText(source->text().left(MaxClipboard), currentCharFormat());
        // After whichever reader ran, AssignStyles goes over the whole document with this editor's
        // sheet.
        AssignStyles(*document(), style);
    } catch (const Exception&) {
        // Clipboard content the readers refuse is pasted as its text.
        if (source->hasText())
            c.insertText(source->text().left(MaxClipboard), currentCharFormat());
    }
    c.endEditBlock();
    setTextCursor(c);
    ensureCursorVisible();
}

void TRichViewEdit::replaceDocument(const std::function<void(QTextCursor&)>& fill) {
    LoadWarnings.clear();
    // Read into a document of its own first: a file that fails leaves the editor as it was.
    TRVDocument loaded;
    // The loaded document starts in this editor's default font and typing format, so text a reader
    // leaves unformatted looks like typed text.
    loaded.setDefaultFont(document()->defaultFont());
    QTextCursor into(&loaded);
    into.setCharFormat(currentCharFormat());
    fill(into);
    // Styles are assigned before the loaded text is moved across.
    AssignStyles(loaded, style);
    // The pictures move into this document's resources under names of its own.
    QList<QPair<int, QTextImageFormat>> pictures;
    // Positions are collected first, one per picture character, since renaming changes formats and
    // would split the fragments being walked.
    for (QTextBlock b = loaded.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                for (int n = 0; n < it.fragment().length(); ++n)
                    pictures.append({it.fragment().position() + n, it.fragment().charFormat().toImageFormat()});
    for (auto& [position, format] : pictures) {
        // Each image is re-added to this document under a fresh addPicture name, so names from the
        // file cannot clash with pictures already cached.
        const QImage image = loaded.resource(QTextDocument::ImageResource, QUrl(format.name())).value<QImage>();
        QTextCursor at(&loaded);
        at.setPosition(position);
        at.setPosition(position + 1, QTextCursor::KeepAnchor);
        format.setName(addPicture(image));
        at.setCharFormat(format);
    }
    // The first paragraph's format is set before the insertion and again afterwards, since
    // inserting the fragment does not carry it onto the existing empty block.
    const QTextBlockFormat firstBlock = loaded.begin().blockFormat();
    QTextCursor c(document());
    c.beginEditBlock();
    c.select(QTextCursor::Document);
    c.removeSelectedText();
    c.setBlockFormat(firstBlock);
    c.insertFragment(QTextDocumentFragment(&loaded));
    // A new cursor at position 0 reapplies the format to the first paragraph.
    QTextCursor first(document());
    first.setBlockFormat(firstBlock);
    // Clearing and filling form one undo step.
    c.endEditBlock();
    c.movePosition(QTextCursor::Start);
    setTextCursor(c);
    emitCaretStyle();
}

void TRichViewEdit::LoadRTF(const QString& path) { LoadRTFFromData(ReadEditorFile(path)); }

void TRichViewEdit::LoadRTFFromData(const QByteArray& rtf) {
    // Warnings are stored whether reading ends or throws, and the exception goes on, so
    // replaceDocument stops before touching the editor's document.
    replaceDocument([&](QTextCursor& c) {
        TRtfReader reader;
        try {
            reader.Read(rtf, c);
        } catch (...) {
            LoadWarnings = reader.Warnings;
            throw;
        }
        LoadWarnings = reader.Warnings;
    });
}

void TRichViewEdit::LoadText(const QString& path, bool unicode) {
    const QByteArray bytes = ReadEditorFile(path);
    QString text = unicode ? DecodeUnicodeText(bytes) : DecodeAnsiText(bytes);
    // CR LF and lone CR both become LF, which insertText turns into a paragraph break.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Taken before replaceDocument, so the text gets the typing format of the moment.
    const QTextCharFormat typing = currentCharFormat();
    replaceDocument([&](QTextCursor& c) { c.insertText(text, typing); });
}

void TRichViewEdit::LoadRVF(const QString& path) {
    const QByteArray data = ReadEditorFile(path, RvfMaxInput);
    replaceDocument([&](QTextCursor& c) {
        QStringList warnings;
        ReadRvf(data, c, style, warnings);
        LoadWarnings = warnings;
    });
}

void TRichViewEdit::LoadHTML(const QString& path) {
    const QByteArray bytes = ReadEditorFile(path, THtmlLimits().MaxInput);
    // The page's own charset when it names one, UTF-8 otherwise.
    const QString html = QString::fromUtf8(bytes);
    // The page's folder is handed to the importer beside the text.
    const QString folder = QFileInfo(path).absolutePath();
    replaceDocument([&](QTextCursor& c) {
        QStringList warnings;
        ImportHtml(html, folder, c, &warnings);
        LoadWarnings = warnings;
    });
}

// Each save builds the complete bytes first and hands them to SaveFileAtomically.
void TRichViewEdit::SaveRTF(const QString& path) { SaveFileAtomically(path, WriteRtf(*document())); }

void TRichViewEdit::SaveText(const QString& path, int lineWidth, bool unicode) {
    const QString text = DocumentText(*document(), lineWidth);
    SaveFileAtomically(path, unicode ? EncodeUnicodeText(text) : EncodeAnsiText(text));
}

void TRichViewEdit::SaveRVF(const QString& path) { SaveFileAtomically(path, WriteRvf(*document(), style)); }

QStringList TRichViewEdit::SaveHTML(const QString& path, const QString& title, const QString& imagePrefix, bool withCss) {
    return ExportHtml(*document(), path, title, imagePrefix, withCss);
}

// The modified state is the document's own flag.
bool TRichViewEdit::Modified() const { return document()->isModified(); }
void TRichViewEdit::SetModified(bool modified) { document()->setModified(modified); }
