#pragma once
// TRichViewEdit: the rich-text editor over QTextEdit. Every character run carries a style
// number of its style sheet `Style()`; formatting goes through ApplyStyleConversion, which
// asks OnStyleConversion for each run's new style, so a mixed selection keeps each run's
// other attributes. Items with a tag are hyperlinks (the tag is the target). Files: RTF,
// plain text (ANSI, Unicode), the own format, HTML. The clipboard carries the own format,
// RTF, HTML and text. Every change is one undoable step.
#include "components/richedit/RVStyle.h"

#include <QTextEdit>
#include <functional>

class QMimeData;

class TRichViewEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit TRichViewEdit(QWidget* parent = nullptr);

    TRVStyle& Style() { return style; }
    // (style number, kind) → the style number the text gets. Unset: the sheet's own Convert
    // with ConversionParams.
    std::function<int(int, int)> OnStyleConversion;
    TRVStyle::Conversion ConversionParams;
    // Key-down before the editor handles the key; return true to swallow it.
    std::function<bool(QKeyEvent*)> OnKeyDown;

    void ApplyStyleConversion(int kind);
    int CurTextStyleNo() const;
    // The style typing uses next (with a selection, the selection gets it).
    void SetCurTextStyleNo(int no);
    int CurParaStyleNo() const { return 0; }
    // The style number of a character format (added to the sheet when new).
    int StyleNoOf(const QTextCharFormat& format);

    bool SelectionExists() const { return textCursor().hasSelection(); }
    // Widens the selection so a hyperlink at its start or end is selected whole.
    void SelectLinkAtEdges();
    // The tag of the first item in the selection that has one, or empty.
    QString FirstTagInSelection() const;
    // Sets the tag of every text item of the selection; an empty tag removes it.
    void SetSelectionTag(const QString& tag);
    // The style number of the item the caret stands in (the character before it) and
    // whether the caret stands at that item's end; -1 when there is no such item.
    int CaretItemStyle(bool* atEnd = nullptr) const;

    // Groups the following edits into one undo step.
    void BeginUndoGroup() { textCursor().beginEditBlock(); }
    void EndUndoGroup() { textCursor().endEditBlock(); }

    void InsertPicture(const QImage& image);
    // Adds a picture at the end of the document, continuing the last paragraph.
    void AppendPicture(const QImage& image);
    void InsertBreak(int width, const QColor& color);
    void InsertUnicodeText(const QString& text);
    // Replaces the character before the caret by `text` in its formatting, as one edit.
    void ReplaceCharBeforeCaret(const QString& text);
    // Removes everything as one undoable edit.
    void ClearDocument();
    // Pastes the clipboard's text only; Paste by best format is QTextEdit::paste().
    void PasteText();

    // Files. Loading replaces the document as one undoable edit; both throw EInOutError.
    // LoadWarnings holds the reader's warnings of the last load.
    QStringList LoadWarnings;
    void LoadRTF(const QString& path);
    void LoadRTFFromData(const QByteArray& rtf);
    void LoadText(const QString& path, bool unicode);
    void LoadRVF(const QString& path);
    void LoadHTML(const QString& path);
    void SaveRTF(const QString& path);
    void SaveText(const QString& path, int lineWidth, bool unicode);
    void SaveRVF(const QString& path);
    // Returns the picture files written beside the page.
    QStringList SaveHTML(const QString& path, const QString& title, const QString& imagePrefix, bool withCss);

    bool Modified() const;
    void SetModified(bool modified);

signals:
    // The style of the text at the caret (what typing would use) changed or was re-read.
    void CaretStyleChanged(int styleNo);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    QVariant loadResource(int type, const QUrl& name) override;

private:
    void replaceDocument(const std::function<void(QTextCursor&)>& fill);
    QString addPicture(const QImage& image);
    void emitCaretStyle();
    TRVStyle style;
    int pictureSerial = 0;
};
