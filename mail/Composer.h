#pragma once
// TComposer: the mail window's "Msg Editor" page. Header fields, the attachment list, the
// formatting toolbar with its font and size previews, the rich-text editor and its "Help"
// page, the hyperlink and smiley panels floating over the mail window, the editor's files,
// and the "New" and "Reply" commands.
#include "components/richedit/RVStyle.h"
#include "mail/VietTyping.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;
class TFloatingPanel;
class TMainForm;
class TRichViewEdit;

class TComposer : public QWidget {
    Q_OBJECT
public:
    // `window` is the mail window: the floating panels float over it.
    TComposer(TMainForm& window, const QString& exeDir);
    // The help page shipped with the program.
    static inline const QString HelpFile = QStringLiteral("example.rtf");

    // Operations the mail window and the composer's sending use.
    void NewDocument();
    bool AskSaveDocument();
    bool SaveDocument();
    bool SaveDocumentAs();
    int MakeLinkStyle(int styleNo);
    int MakeTextStyle(int styleNo);
    void InsertPic(const QImage& picture);

    // Loads `path` by the entry of the open dialog's filter list (1 RTF, 2 text with
    // detection, 3 ANSI text, 4 Unicode text, 5 own format, 6 HTML); false after the error
    // message when loading failed.
    bool OpenDocumentFile(const QString& path, int filterIndex);
    // Saves by the entry of the save dialog's filter list (1 own format, 2 RTF, 3 ANSI text,
    // 4 Unicode text, 5 HTML with CSS, 6 simplified HTML); false after the error message.
    bool SaveDocumentFile(const QString& path, int filterIndex);
    bool InsertImageFile(const QString& path);
    void AttachFiles(const QStringList& paths);

    // Commands of the mail window.
    void NewClick();
    // Replies to the message on the reader page: `text` is the reader's text.
    void ReplyWith(const QString& text, const QString& from, const QString& subject);
    void FirstVisit();       // the user selected the page by its tab
    void CheckMailStarted(); // "Check Mail" turns the composer's controls off
    void SetChoosersEnabled(bool enabled);
    // Vietnamese typing: the chooser insertion and the language list.
    void ChooserChange(int chooser, int index);
    void cbLanguageChange(int index);

    // File dialogs; tests replace them. Return the chosen files (empty when cancelled) and
    // the 1-based filter entry.
    std::function<QStringList(const QString& title, const QStringList& filters, bool many, int* filterIndex)> RunOpenDialog;
    std::function<QString(const QString& title, const QStringList& filters, const QString& defaultSuffix, int* filterIndex)>
        RunSaveDialog;

    // Controls.
    QLineEdit *txtTo, *txtSubject, *txtCC, *txtBcc;
    QPlainTextEdit* txtAttach;
    QToolButton *btnAttachFile, *btnDeleteAttachment;
    QToolButton *btnOpen, *btnLeft, *btnCenter, *btnRight, *btnBold, *btnItalic, *btnUnderline, *btnFont, *btnSave,
        *AdvToolBarButton1;
    QComboBox *FontList, *SizeList;
    QTabWidget* EditorPages;
    TRichViewEdit *txtBody, *txtHelp;
    QFrame *FontPanel, *SizePanel;
    QLabel *FontLabel, *SizeLabel;
    TFloatingPanel* pnLink;
    QLineEdit* LinkEdit;
    QToolButton *OKbtn, *Cancelbn;
    TFloatingPanel* IconPanel;
    QList<QToolButton*> Images; // Image1 to Image30
    // ComboBoxA, ComboBoxE, ComboBoxI, ComboBoxO, ComboBoxU, ComboBoxY, ComboBoxD.
    QComboBox* VowelChooser[VowelChooserCount];
    QCheckBox* cbVietnamese; // the typing method on or off

    // State.
    QString EditorFileName;
    QString LinkTarget;
    QString PendingFontName;
    int PendingFontSize = 10;
    bool StyleUpdating = false;
    QString HtmlTitle;
    static int EditorVisits;
    // Shared by every mail window of the run.
    static TVietTyping Viet;
    static QString Charset;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildToolbar();
    void buildPanels();
    void buildEditorMenu();
    int txtBodyStyleConversion(int styleNo, int kind);
    void txtBodyCaretStyle(int styleNo);
    void FontListChange(int index);
    void SizeListChange(const QString& text);
    void ApplyConversion(int kind);
    void btnFontClick();
    void btnLeftClick();
    void OKbtnClick();
    bool txtBodyKeyDown(QKeyEvent* event);
    void OpenClick();
    void SaveClick();
    void btnCenterClick();
    void HelpPageShow();
    void WarnUnicodeStyle();
    void setStatus(int panel, const QString& text);
    void buildChoosers();
    bool vietKeyDown(QKeyEvent* event);
    int vietPosition = -1; // the caret position the typing state belongs to
    bool vietEditing = false; // our own edit moves the caret

    TMainForm& window;
    QString exeDir;
    TFontInfo dialogFont; // the "Font" dialog's choice for the next conversion
};
