/*
 * Builds and drives the mail composer page: address fields with an attachment list, a formatting
 * toolbar, a rich body editor beside a read-only help tab, floating panels for font previews,
 * hyperlinks and smileys, and Vietnamese vowel choosers placed on the main window. The constructor
 * builds the widgets in a fixed order, wires their signals, and ends with NewDocument. Toolbar
 * controls store a pending font name, size or dialog font and then ask the editor to convert
 * styles; the editor calls back into txtBodyStyleConversion to read those values. File commands go
 * through RunOpenDialog and RunSaveDialog, whose 1-based filter index picks the loader or writer.
 * Body key presses pass through txtBodyKeyDown into vietKeyDown, which shares the static Viet
 * state and vietPosition with the vowel choosers.
 */
#include "mail/Composer.h"

#include "components/panels/FloatingPanel.h"
#include "components/richedit/RVFormat.h"
#include "components/richedit/RichViewEdit.h"
#include "components/richedit/TextFiles.h"
#include "mail/ComposerSend.h"
#include "mail/main.h"
#include "platform/Errors.h"
#include "platform/Keyboard.h"
#include "platform/Paths.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPixmap>
#include <QProcess>
#include <QStyle>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSizeGrip>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// Counts FirstVisit calls for every composer, because the field is static; the help text is
// inserted only while it is still zero.
int TComposer::EditorVisits = 0;
TVietTyping TComposer::Viet;
QString TComposer::Charset;

namespace {
// The position in this list is the filter index that OpenDocumentFile switches on: 1 RTF, 2
// autodetected text, 3 ANSI text, 4 Unicode text, 5 RVF, 6 HTML. Reordering the list changes which
// loader runs.
const QStringList OpenFilters = {QStringLiteral("RTF Files (*.rtf)"),
                                 QStringLiteral("Text Files - autodetect (*.txt)"),
                                 QStringLiteral("ANSI Text Files (*.txt)"),
                                 QStringLiteral("Unicode Text Files (*.txt)"),
                                 QStringLiteral("RichView Format Files (*.rvf)"),
                                 QStringLiteral("Html Format Files (*.htm *.html)")};
// The position in this list is the index that SaveDocumentFile switches on: 1 RVF, 2 RTF, 3 text,
// 4 Unicode text, 5 HTML with CSS, 6 simplified HTML.
const QStringList SaveFilters = {QStringLiteral("RichView Format files (*.rvf)"),
                                 QStringLiteral("RTF Files (*.rtf)"),
                                 QStringLiteral("Text (*.txt)"),
                                 QStringLiteral("Unicode Text (*.txt)"),
                                 QStringLiteral("HTML - with CSS (*.htm *.html)"),
                                 QStringLiteral("HTML - Simplified (*.htm *.html)")};
const QStringList ImageFilters = {QStringLiteral("Graphics (*.bmp *.wmf *.emf *.ico *.jpg *.jpeg *.gif *.png)"),
                                  QStringLiteral("All (*.*)")};
// 32 * 1024 * 1024 = 33,554,432 bytes; readPictureFile refuses larger files before decoding
// anything.
constexpr qint64 MaxPictureFile = qint64(32) * 1024 * 1024;
// The largest width or height, in pixels, that readPictureFile accepts from an image header.
constexpr int MaxPictureSide = 16384;

const QString HelpText = QStringLiteral(
    "\r\n1.    Pick a language. (Related language font must be installed in your windows system)\r\n\r\n2.    If help "
    "is needed, click on Help tab.\r\n\r\n3.    For Receivers: Related Unicode font must be in your windows system.");

// A combo box that reports its list opening and closing, and the entry under the mouse.
class TPreviewComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    // Called with true after the list has opened and with false after it has closed; when it is
    // empty, nothing is called. buildToolbar sets it once and then wraps it.
    std::function<void(bool)> OnDropDown;

    // The base popup is shown first, so the callback can place the preview panel while the list is
    // already open.
    void showPopup() override {
        QComboBox::showPopup();
        if (OnDropDown)
            OnDropDown(true);
    }
    void hidePopup() override {
        QComboBox::hidePopup();
        if (OnDropDown)
            OnDropDown(false);
    }
};

// The thirty smileys: faces of three colours, with five mouths and two kinds of eyes.
QImage smiley(int n) {
    // The number picks each feature independently: the face colour is n % 3, the eyes are (n / 3)
    // % 2, and the mouth is (n / 6) % 5. For example, n = 17 gives colour 2 (light blue), 5 % 2 =
    // 1 (a wink) and 2 (a straight mouth). Numbers from 30 upward repeat the set, so 30 draws the
    // same face as 0.
    QImage image(24, 24, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor faces[] = {QColor(255, 214, 0), QColor(255, 170, 60), QColor(150, 210, 255)};
    p.setPen(QPen(QColor(90, 60, 0), 1.2));
    p.setBrush(faces[n % 3]);
    p.drawEllipse(QRectF(1.5, 1.5, 21, 21));
    p.setBrush(Qt::black);
    if ((n / 3) % 2 == 0) {
        p.drawEllipse(QRectF(7, 7, 3, 4));
        p.drawEllipse(QRectF(14, 7, 3, 4));
    } else {
        p.drawEllipse(QRectF(7, 7, 3, 4));
        p.drawLine(QPointF(14, 9), QPointF(17, 9)); // a wink
    }
    p.setBrush(Qt::NoBrush);
    const QRectF mouth(6.5, 11, 11, 7);
    switch ((n / 6) % 5) {
    // Qt arc angles are in sixteenths of a degree, so this arc starts at 200° and spans 140°.
    case 0: p.drawArc(mouth, 200 * 16, 140 * 16); break;                         // smile
    case 1: p.drawArc(QRectF(6.5, 15, 11, 6), 20 * 16, 140 * 16); break;         // frown
    case 2: p.drawLine(QPointF(8, 16.5), QPointF(16, 16.5)); break;               // straight
    // The comma operator sets the black fill before drawing, so the open mouth is filled in.
    case 3: p.setBrush(Qt::black), p.drawEllipse(QRectF(10, 14, 4, 5)); break;    // surprise
    default: p.setBrush(QColor(200, 0, 0)), p.drawChord(mouth, 180 * 16, 180 * 16); break; // laugh
    }
    return image;
}

QImage readPictureFile(const QString& path) {
    // Oversized files are rejected by their size on disk. Every rejection, and any decode failure,
    // returns a null image, which InsertImageFile reports to the user.
    if (QFileInfo(path).size() > MaxPictureFile)
        return {};
    QImageReader reader(path);
    // The format is taken from the file's bytes, not its extension, so a picture with the wrong
    // suffix still decodes.
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    // An invalid size means the header gave no dimensions; in that case the size check is skipped
    // and the read itself decides.
    if (size.isValid() && (size.width() > MaxPictureSide || size.height() > MaxPictureSide))
        return {};
    return reader.read();
}

// A toolbar icon drawn from a few letters, or a line or picture sign, on a light key
// face so that it shows on the light and the dark bars of every skin.
QIcon drawnIcon(const QString& letters, const QFont& font, const QColor& color = Qt::black, int sign = 0) {
    // The sign selects the drawing: 1 is a line, 2 a framed picture, 3 a folder, and 0 or any
    // other value draws the letters in the given font.
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(150, 160, 172), 1));
    p.setBrush(QColor(248, 249, 251));
    p.drawRoundedRect(QRectF(0.5, 0.5, 19, 19), 3, 3);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color, 1.5));
    if (sign == 1) { // a horizontal line
        p.drawLine(QPointF(2, 10), QPointF(18, 10));
    } else if (sign == 2) { // a picture: frame, sun and hill
        p.drawRect(QRectF(2.5, 3.5, 15, 13));
        p.setBrush(QColor(230, 180, 0));
        p.drawEllipse(QRectF(5, 6, 4, 4));
        p.setBrush(QColor(40, 140, 40));
        p.drawPolygon(QPolygonF({QPointF(3, 16), QPointF(10, 9), QPointF(17, 16)}));
    } else if (sign == 3) { // a folder
        p.setPen(QPen(color, 1.1));
        p.setBrush(QColor(245, 200, 80));
        p.drawPolygon(QPolygonF({QPointF(3, 5), QPointF(8, 5), QPointF(9.5, 6.5), QPointF(17, 6.5), QPointF(17, 15.5),
                                 QPointF(3, 15.5)}));
    } else {
        p.setFont(font);
        p.drawText(pixmap.rect(), Qt::AlignCenter, letters);
    }
    return QIcon(pixmap);
}

// Shows a preview label in a font; a style sheet of its own wins over the skin's.
void previewFont(QLabel* label, const QString& family, int points) {
    // Double quotes are removed so the family name cannot end the quoted CSS string early. The
    // style sheet's black text overrides the skin, setFont keeps the label's metrics in step, and
    // adjustSize lets callers size the panel from the label's new width.
    QString quoted = family;
    quoted.remove(QLatin1Char('"'));
    label->setStyleSheet(QStringLiteral("QLabel { font-family: \"%1\"; font-size: %2pt; color: #000000; }").arg(quoted).arg(points));
    label->setFont(QFont(family, points));
    label->adjustSize();
}

// QFileDialog expects ";;" between filters; the same list order later gives the filter index.
QString qtFilter(const QStringList& filters) { return filters.join(QStringLiteral(";;")); }
} // namespace

TComposer::TComposer(TMainForm& window, const QString& exeDir) : QWidget(&window), window(window), exeDir(exeDir) {
    // Returns an empty list when the dialog is cancelled. When index is given, it receives the
    // chosen filter's 1-based position in filters, or 0 if the selected filter is not in the list.
    RunOpenDialog = [this](const QString& title, const QStringList& filters, bool many, int* index) {
        QFileDialog dialog(this, title, QString(), qtFilter(filters));
        dialog.setFileMode(many ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        if (dialog.exec() != QDialog::Accepted)
            return QStringList();
        if (index)
            *index = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
        return dialog.selectedFiles();
    };
    // The default suffix is added when the typed name has none. The function returns an empty
    // string on cancel and, otherwise, the first selected path.
    RunSaveDialog = [this](const QString& title, const QStringList& filters, const QString& suffix, int* index) {
        QFileDialog dialog(this, title, QString(), qtFilter(filters));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(suffix);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        if (index)
            *index = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
        return dialog.selectedFiles().constFirst();
    };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(buildHeader());
    layout->addWidget(buildToolbar());
    EditorPages = new QTabWidget(this);
    // The body is tab 0 and the help is tab 1; the tabBarClicked handler below relies on page 1
    // being the help.
    txtBody = new TRichViewEdit(EditorPages);
    txtBody->setObjectName(QStringLiteral("txtBody"));
    txtHelp = new TRichViewEdit(EditorPages);
    txtHelp->setReadOnly(true);
    txtHelp->setObjectName(QStringLiteral("txtHelp"));
    EditorPages->addTab(txtBody, QStringLiteral("Editor"));
    EditorPages->addTab(txtHelp, QStringLiteral("Help"));
    layout->addWidget(EditorPages, 1);
    buildPanels();
    buildEditorMenu();
    buildChoosers();

    // The editor calls these hooks: one to map a style number and conversion kind to a new style
    // number, and one for each key press, where true means the key is swallowed.
    txtBody->OnStyleConversion = [this](int styleNo, int kind) { return txtBodyStyleConversion(styleNo, kind); };
    txtBody->OnKeyDown = [this](QKeyEvent* event) { return txtBodyKeyDown(event); };
    connect(txtBody, &TRichViewEdit::CaretStyleChanged, this, &TComposer::txtBodyCaretStyle);
    // textChanged also fires for loads and clears, so the status text is shown only while the
    // editor's modified flag is set.
    connect(txtBody, &QTextEdit::textChanged, this, [this] {
        if (txtBody->Modified())
            setStatus(0, QStringLiteral("Modified"));
    });
    // The hyperlink button needs selected text and a writable body.
    connect(txtBody, &QTextEdit::selectionChanged, this,
            [this] { btnLeft->setEnabled(txtBody->SelectionExists() && !txtBody->isReadOnly()); });
    // tabBarClicked fires even when the help tab is already showing, so each click reloads the
    // help file.
    connect(EditorPages, &QTabWidget::tabBarClicked, this, [this](int page) {
        if (page == 1)
            HelpPageShow();
    });
    // Ctrl or Shift held over "Print" shows or hides the smiley panel.
    window.btnPrint->setMouseTracking(true);
    // eventFilter watches this button for mouse moves and entry.
    window.btnPrint->installEventFilter(this);
    // This runs last because it syncs the toolbar and combo boxes, which must already exist. On an
    // empty, unmodified body AskSaveDocument returns at once.
    NewDocument();
}

QWidget* TComposer::buildHeader() {
    auto* header = new QFrame(this);
    header->setAutoFillBackground(true);
    QPalette green = header->palette();
    green.setColor(QPalette::Window, QColor(200, 232, 200));
    header->setPalette(green);
    // The header keeps its light colour in every skin, and dark captions on it.
    header->setStyleSheet(QStringLiteral("QLabel { color: #1b2533; }"));
    auto* grid = new QGridLayout(header);
    grid->setContentsMargins(6, 4, 6, 4);
    // The label is the edit's buddy, so the "&" letter in the caption moves focus to the field;
    // "BCC:" has no such letter.
    auto field = [&](const char* caption, int row) {
        auto* edit = new QLineEdit(header);
        auto* label = new QLabel(QLatin1String(caption), header);
        label->setBuddy(edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        return edit;
    };
    txtTo = field("&To:", 0);
    txtTo->setPlaceholderText(QStringLiteral("name@example.com"));
    txtSubject = field("&Subject:", 1);
    txtCC = field("&CC:", 2);
    txtBcc = field("BCC:", 3);
    auto* attach = new QWidget(header);
    auto* column = new QVBoxLayout(attach);
    column->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QToolBar(attach);
    btnAttachFile = new QToolButton(bar);
    btnAttachFile->setText(QStringLiteral("Attach File"));
    btnDeleteAttachment = new QToolButton(bar);
    btnDeleteAttachment->setText(QStringLiteral("Delete Attachment"));
    bar->addWidget(btnAttachFile);
    bar->addWidget(btnDeleteAttachment);
    txtAttach = new QPlainTextEdit(attach);
    txtAttach->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtAttach->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtAttach->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The attachment list uses the tooltip colours for both its background and its text.
    txtAttach->setBackgroundRole(QPalette::ToolTipBase);
    QPalette tip = txtAttach->palette();
    tip.setColor(QPalette::Base, tip.color(QPalette::ToolTipBase));
    tip.setColor(QPalette::Text, tip.color(QPalette::ToolTipText));
    txtAttach->setPalette(tip);
    txtAttach->setMaximumHeight(80);
    column->addWidget(bar);
    column->addWidget(txtAttach);
    // The attachment column spans the four field rows.
    grid->addWidget(attach, 0, 2, 4, 1);
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(2, 2);
    connect(btnAttachFile, &QToolButton::clicked, this,
            [this] { AttachFiles(RunOpenDialog(QStringLiteral("Attach File"), {QStringLiteral("All (*)")}, true, nullptr)); });
    // This clears the whole list, not a single entry.
    connect(btnDeleteAttachment, &QToolButton::clicked, txtAttach, &QPlainTextEdit::clear);
    return header;
}

QWidget* TComposer::buildToolbar() {
    auto* bar = new QToolBar(this);
    // A tooltip is set only when one is given; the loop further down fills empty ones from the
    // caption.
    auto button = [&](const char* text, const char* tip = nullptr) {
        auto* b = new QToolButton(bar);
        b->setText(QLatin1String(text));
        if (tip)
            b->setToolTip(QLatin1String(tip));
        bar->addWidget(b);
        return b;
    };
    btnOpen = button("Open File");
    btnLeft = button("Hyperlink", "Select Text and click this button");
    btnLeft->setEnabled(false);
    btnCenter = button("Insert Image");
    btnRight = button("Break line");
    btnBold = button("Bold");
    btnItalic = button("Italic");
    btnUnderline = button("Underline");
    // These three buttons are checkable. A click toggles the check before clicked is emitted, and
    // txtBodyStyleConversion reads the new checked state as the value to apply.
    for (QToolButton* b : {btnBold, btnItalic, btnUnderline})
        b->setCheckable(true);
    btnFont = button("Font");
    btnSave = button("Save");
    // Icons keep the toolbar narrow; the captions are the tool tips.
    QFont letter = font();
    letter.setPixelSize(14);
    QFont boldLetter = letter, italicLetter = letter, underLetter = letter, linkLetter = letter;
    boldLetter.setBold(true);
    italicLetter.setItalic(true);
    underLetter.setUnderline(true);
    linkLetter.setUnderline(true);
    btnOpen->setIcon(drawnIcon(QString(), letter, QColor(120, 80, 10), 3));
    btnLeft->setIcon(drawnIcon(QStringLiteral("@"), linkLetter, QColor(0, 0, 255)));
    btnCenter->setIcon(drawnIcon(QString(), letter, Qt::black, 2));
    btnRight->setIcon(drawnIcon(QString(), letter, Qt::black, 1));
    btnBold->setIcon(drawnIcon(QStringLiteral("B"), boldLetter));
    btnItalic->setIcon(drawnIcon(QStringLiteral("I"), italicLetter));
    btnUnderline->setIcon(drawnIcon(QStringLiteral("U"), underLetter));
    btnFont->setIcon(drawnIcon(QStringLiteral("Aa"), letter));
    btnSave->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    // Every icon-only button keeps a tooltip: its own if it has one (as the hyperlink button
    // does), otherwise its caption.
    for (QToolButton* b : {btnOpen, btnLeft, btnCenter, btnRight, btnBold, btnItalic, btnUnderline, btnFont, btnSave}) {
        if (b->toolTip().isEmpty())
            b->setToolTip(b->text());
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    auto* fonts = new TPreviewComboBox(bar);
    FontList = fonts;
    FontList->setToolTip(QStringLiteral("Font|Changes the font of the selection"));
    QStringList families = QFontDatabase::families();
    families.sort(Qt::CaseInsensitive);
    FontList->addItems(families);
    // Arial is selected if it is installed; otherwise findText gives -1 and nothing is selected.
    // The change handler is connected only later, so this applies no style.
    FontList->setCurrentIndex(FontList->findText(QStringLiteral("Arial"), Qt::MatchFixedString));
    FontList->setMinimumContentsLength(12);
    bar->addWidget(FontList);
    auto* sizes = new TPreviewComboBox(bar);
    SizeList = sizes;
    SizeList->setEditable(true);
    // Sizes typed by the user are applied but not added to the list.
    SizeList->setInsertPolicy(QComboBox::NoInsert);
    SizeList->setToolTip(QStringLiteral("Font Size|Changes the font size of the selection"));
    for (int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        SizeList->addItem(QString::number(size));
    SizeList->setEditText(QStringLiteral("12"));
    SizeList->setMinimumContentsLength(3);
    bar->addWidget(SizeList);
    AdvToolBarButton1 = button("Character Map");
    AdvToolBarButton1->setToolTip(AdvToolBarButton1->text());
    AdvToolBarButton1->setIcon(drawnIcon(QString(QChar(0x03A9)), letter));
    AdvToolBarButton1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // A character map program, when the system has one.
    QString charmap;
    // The first program found wins. If none is found, the button is disabled; the path is captured
    // by value for the click handler.
    for (const char* name : {"gucharmap", "kcharselect", "charmap.exe"})
        if (charmap.isEmpty())
            charmap = QStandardPaths::findExecutable(QLatin1String(name));
    AdvToolBarButton1->setEnabled(!charmap.isEmpty());
    connect(AdvToolBarButton1, &QToolButton::clicked, this, [charmap] { QProcess::startDetached(charmap, {}); });

    connect(btnOpen, &QToolButton::clicked, this, &TComposer::OpenClick);
    connect(btnSave, &QToolButton::clicked, this, &TComposer::SaveClick);
    connect(btnLeft, &QToolButton::clicked, this, &TComposer::btnLeftClick);
    connect(btnCenter, &QToolButton::clicked, this, &TComposer::btnCenterClick);
    connect(btnRight, &QToolButton::clicked, this, [this] {
        txtBody->InsertBreak(1, QColor());
        txtBody->setFocus();
    });
    connect(btnBold, &QToolButton::clicked, this, [this] { ApplyConversion(rvcBold); });
    connect(btnItalic, &QToolButton::clicked, this, [this] { ApplyConversion(rvcItalic); });
    connect(btnUnderline, &QToolButton::clicked, this, [this] { ApplyConversion(rvcUnderline); });
    connect(btnFont, &QToolButton::clicked, this, &TComposer::btnFontClick);
    // currentIndexChanged also fires when txtBodyCaretStyle sets the index; StyleUpdating keeps
    // that from turning into a conversion.
    connect(FontList, &QComboBox::currentIndexChanged, this, &TComposer::FontListChange);
    // A pick from the list arrives through activated; a typed size arrives when Return is pressed
    // in the edit field.
    connect(SizeList, &QComboBox::activated, this, [this](int index) { SizeListChange(SizeList->itemText(index)); });
    connect(SizeList->lineEdit(), &QLineEdit::returnPressed, this, [this] { SizeListChange(SizeList->currentText()); });
    // The preview panel sits 4 pixels to the right of the combo box, placed in the window's
    // coordinates because the panels are children of the window.
    fonts->OnDropDown = [this](bool open) {
        if (open) {
            previewFont(FontLabel, FontList->currentText(), 12);
            FontPanel->resize(FontLabel->width() + 25, FontLabel->height() + 10);
            FontPanel->move(FontList->mapTo(&window, QPoint(FontList->width() + 4, 0)));
            FontPanel->show();
            FontPanel->raise();
        } else {
            FontPanel->hide();
        }
    };
    sizes->OnDropDown = [this](bool open) {
        if (open) {
            // A size that does not parse becomes 0 and is raised to 1; the preview never exceeds
            // 72 points.
            previewFont(SizeLabel, FontList->currentText(), qBound(1, SizeList->currentText().toInt(), 72));
            SizePanel->resize(SizeLabel->width() + 12, SizeLabel->height() + 10);
            SizePanel->move(SizeList->mapTo(&window, QPoint(SizeList->width() + 4, 0)));
            SizePanel->show();
            SizePanel->raise();
        } else {
            SizePanel->hide();
        }
    };
    // While a list is open, a timer previews its current entry.
    auto* fontTimer = new QTimer(this);
    // Every 30 ms, while a list is open, the row under the highlight is previewed.
    fontTimer->setInterval(30);
    connect(fontTimer, &QTimer::timeout, this, [this] {
        const int row = FontList->view()->currentIndex().row();
        if (row < 0)
            return;
        previewFont(FontLabel, FontList->itemText(row), 12);
        FontPanel->resize(FontLabel->width() + 25, FontLabel->height() + 10);
    });
    auto* sizeTimer = new QTimer(this);
    sizeTimer->setInterval(30);
    connect(sizeTimer, &QTimer::timeout, this, [this] {
        const int row = SizeList->view()->currentIndex().row();
        if (row < 0)
            return;
        previewFont(SizeLabel, FontList->currentText(), qBound(1, SizeList->itemText(row).toInt(), 72));
        SizePanel->resize(SizeLabel->width() + 12, SizeLabel->height() + 10);
    });
    // The init-capture copies the callback set above, so the panel still shows and hides before
    // the timer starts or stops. That first assignment must come before this one.
    fonts->OnDropDown = [fontTimer, previous = fonts->OnDropDown](bool open) {
        previous(open);
        open ? fontTimer->start() : fontTimer->stop();
    };
    sizes->OnDropDown = [sizeTimer, previous = sizes->OnDropDown](bool open) {
        previous(open);
        open ? sizeTimer->start() : sizeTimer->stop();
    };
    return bar;
}

void TComposer::buildPanels() {
    // Both preview panels get the same boxed cream look and start out hidden.
    const auto cream = [](QFrame* panel) {
        panel->setFrameShape(QFrame::Box);
        panel->setAutoFillBackground(true);
        QPalette p = panel->palette();
        p.setColor(QPalette::Window, QColor(255, 251, 230));
        panel->setPalette(p);
        // A preview in black on cream in every skin (the skins colour every text).
        panel->setStyleSheet(QStringLiteral("QFrame { background-color: #fffbe6; border: 1px solid black; }"
                                            "QLabel { color: black; border: none; background: transparent; }"));
        panel->hide();
    };
    // The panels belong to the window, not to the composer, so they can float over the whole
    // window and match the mapTo(&window) positions.
    FontPanel = new QFrame(&window);
    cream(FontPanel);
    FontPanel->setObjectName(QStringLiteral("FontPanel"));
    FontLabel = new QLabel(QStringLiteral("Sample Text"), FontPanel);
    FontLabel->move(12, 5);
    SizePanel = new QFrame(&window);
    cream(SizePanel);
    SizePanel->setObjectName(QStringLiteral("SizePanel"));
    SizeLabel = new QLabel(QStringLiteral("Size"), SizePanel);
    SizeLabel->move(6, 5);

    pnLink = new TFloatingPanel(QStringLiteral("Hyperlink"), &window);
    pnLink->setObjectName(QStringLiteral("pnLink"));
    pnLink->AddMinimiseButton();
    auto* link = new QGridLayout(pnLink->Body());
    link->addWidget(new QLabel(QStringLiteral("URL:"), pnLink->Body()), 0, 0);
    // btnLeftClick replaces this text with the selection's current link before the panel shows.
    LinkEdit = new QLineEdit(QStringLiteral("http://"), pnLink->Body());
    LinkEdit->setMinimumWidth(280);
    link->addWidget(LinkEdit, 0, 1, 1, 2);
    OKbtn = new QToolButton(pnLink->Body());
    OKbtn->setText(QStringLiteral("OK"));
    Cancelbn = new QToolButton(pnLink->Body());
    Cancelbn->setText(QStringLiteral("Cancel"));
    link->addWidget(OKbtn, 1, 1, Qt::AlignRight);
    link->addWidget(Cancelbn, 1, 2);
    pnLink->adjustSize();
    connect(OKbtn, &QToolButton::clicked, this, &TComposer::OKbtnClick);
    // Pressing Enter in the URL field acts like clicking OK.
    connect(LinkEdit, &QLineEdit::returnPressed, this, &TComposer::OKbtnClick);
    connect(Cancelbn, &QToolButton::clicked, pnLink, &QWidget::hide);

    IconPanel = new TFloatingPanel(QStringLiteral("This panel is movable"), &window);
    IconPanel->setObjectName(QStringLiteral("IconPanel"));
    auto* scroll = new QScrollArea(IconPanel->Body());
    auto* column = new QWidget(scroll);
    auto* icons = new QVBoxLayout(column);
    icons->setContentsMargins(2, 2, 2, 2);
    icons->setSpacing(1);
    // The thirty smiley buttons are named Image1 to Image30, and each captures its own picture by
    // value.
    for (int n = 0; n < 30; ++n) {
        auto* b = new QToolButton(column);
        const QImage picture = smiley(n);
        b->setObjectName(QStringLiteral("Image%1").arg(n + 1));
        b->setIcon(QPixmap::fromImage(picture));
        b->setIconSize(picture.size());
        b->setAutoRaise(true);
        icons->addWidget(b);
        Images << b;
        connect(b, &QToolButton::clicked, this, [this, picture] { InsertPic(picture); });
    }
    scroll->setWidget(column);
    auto* body = new QVBoxLayout(IconPanel->Body());
    body->setContentsMargins(0, 0, 0, 0);
    body->addWidget(scroll, 1);
    body->addWidget(new QSizeGrip(IconPanel->Body()), 0, Qt::AlignBottom | Qt::AlignRight);
    IconPanel->resize(200, 320);
}

void TComposer::buildEditorMenu() {
    txtBody->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(txtBody, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The selection stays: Copy and Cut act on it.
        QMenu menu(this);
        menu.addAction(QStringLiteral("Open"), this, &TComposer::OpenClick);
        menu.addSeparator();
        menu.addAction(QStringLiteral("Save"), this, &TComposer::SaveClick);
        menu.addSeparator();
        menu.addAction(QStringLiteral("Paste"), txtBody, &TRichViewEdit::PasteText);
        menu.addAction(QStringLiteral("Copy"), txtBody, &QTextEdit::copy);
        menu.addAction(QStringLiteral("Cut"), txtBody, &QTextEdit::cut);
        // The cursor copy edits the same document, so the selected text is removed from the body.
        menu.addAction(QStringLiteral("Delete"), this, [this] { txtBody->textCursor().removeSelectedText(); });
        menu.addSeparator();
        menu.addAction(QStringLiteral("Redo"), txtBody, &QTextEdit::redo);
        menu.addAction(QStringLiteral("Undo"), txtBody, &QTextEdit::undo);
        menu.addSeparator();
        menu.addAction(QStringLiteral("Select All"), this, [this] {
            txtBody->selectAll();
            txtBody->setFocus();
            txtBody->viewport()->update();
        });
        menu.addSeparator();
        // Only the editor's palette changes; the colour is not part of the document that gets
        // saved.
        menu.addAction(QStringLiteral("Background"), this, [this] {
            const QColor color = QColorDialog::getColor(txtBody->palette().color(QPalette::Base), this);
            if (!color.isValid())
                return;
            QPalette p = txtBody->palette();
            p.setColor(QPalette::Base, color);
            txtBody->setPalette(p);
        });
        // The position arrives in viewport coordinates, so it is mapped from the viewport.
        menu.exec(txtBody->viewport()->mapToGlobal(at));
    });
}

// Status panel 0 shows the modified state, and panel 1 shows the style or the typing mode.
void TComposer::setStatus(int panel, const QString& text) { window.SetStatusPanel(panel, text); }

// Styles.

int TComposer::txtBodyStyleConversion(int styleNo, int kind) {
    // Only the field that matches the kind is filled; other kinds, such as the link conversions,
    // go through with a default Conversion. The returned number is the style the editor should
    // use.
    TRVStyle::Conversion c;
    switch (kind) {
    case rvcBold: c.On = btnBold->isChecked(); break;
    case rvcItalic: c.On = btnItalic->isChecked(); break;
    case rvcUnderline: c.On = btnUnderline->isChecked(); break;
    case rvcFontName: c.FontName = PendingFontName; break;
    case rvcFont: c.Font = dialogFont; break;
    case rvcFontSize: c.FontSize = PendingFontSize; break;
    default: break;
    }
    return txtBody->Style().Convert(styleNo, kind, c);
}

int TComposer::MakeLinkStyle(int styleNo) { return txtBody->Style().MakeLinkStyle(styleNo); }
int TComposer::MakeTextStyle(int styleNo) { return txtBody->Style().MakeTextStyle(styleNo); }

// Focus goes back to the body only while the window is visible.
void TComposer::ApplyConversion(int kind) {
    txtBody->ApplyStyleConversion(kind);
    if (window.isVisible())
        txtBody->setFocus();
}

void TComposer::txtBodyCaretStyle(int styleNo) {
    // While this flag is set, the change handlers that fire from the updates below apply nothing.
    // A font not in the list gives index -1, which FontListChange also ignores.
    StyleUpdating = true;
    const TFontInfo& style = txtBody->Style().TextStyle(styleNo);
    setStatus(1, QStringLiteral("Style : %1").arg(styleNo));
    FontList->setCurrentIndex(FontList->findText(style.FontName, Qt::MatchFixedString));
    SizeList->setEditText(QString::number(style.Size));
    btnBold->setChecked(style.Bold);
    btnItalic->setChecked(style.Italic);
    btnUnderline->setChecked(style.Underline);
    StyleUpdating = false;
}

void TComposer::FontListChange(int index) {
    if (index >= 0 && !StyleUpdating) {
        PendingFontName = FontList->itemText(index);
        ApplyConversion(rvcFontName);
    }
}

void TComposer::SizeListChange(const QString& text) {
    if (text.isEmpty() || StyleUpdating)
        return;
    bool ok = false;
    const int size = text.trimmed().toInt(&ok);
    // A size that does not parse becomes 10 before clamping; for example "abc" gives 10 and " 14 "
    // gives 14.
    PendingFontSize = ClampFontSize(ok ? size : 10);
    ApplyConversion(rvcFontSize);
}

void TComposer::btnFontClick() {
    // The dialog starts from the style at the caret. A chosen font with no point size (pointSize
    // gives -1 for fonts sized in pixels) keeps the caret style's size.
    const TFontInfo& style = txtBody->Style().TextStyle(txtBody->CurTextStyleNo());
    QFont start(style.FontName, style.Size);
    start.setBold(style.Bold);
    start.setItalic(style.Italic);
    start.setUnderline(style.Underline);
    start.setStrikeOut(style.StrikeOut);
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, start, this);
    if (!ok)
        return;
    // The font is reset so that every field comes from the dialog.
    dialogFont = TFontInfo();
    dialogFont.FontName = chosen.family();
    dialogFont.Size = ClampFontSize(chosen.pointSize() > 0 ? chosen.pointSize() : style.Size);
    dialogFont.Bold = chosen.bold();
    dialogFont.Italic = chosen.italic();
    dialogFont.Underline = chosen.underline();
    dialogFont.StrikeOut = chosen.strikeOut();
    ApplyConversion(rvcFont);
}

// Hyperlinks.

void TComposer::btnLeftClick() {
    // The selection is widened to the edges of any link it touches, and the URL field is filled
    // with the first link target in it, which may be empty.
    txtBody->SelectLinkAtEdges();
    LinkTarget = txtBody->FirstTagInSelection();
    LinkEdit->setText(LinkTarget);
    pnLink->adjustSize();
    CenterInClient(pnLink, &window);
    pnLink->show();
    pnLink->raise();
    LinkEdit->setFocus();
}

void TComposer::OKbtnClick() {
    // OK can also arrive through Return in the URL field; it does nothing while the panel is
    // hidden.
    if (!pnLink->isVisible())
        return;
    LinkTarget = LinkEdit->text().trimmed();
    // An empty URL turns the selection back into plain text; otherwise it becomes a link. The
    // style change and the tag form one undo step.
    txtBody->BeginUndoGroup();
    txtBody->ApplyStyleConversion(LinkTarget.isEmpty() ? rvcMakeText : rvcMakeLink);
    txtBody->SetSelectionTag(LinkTarget);
    txtBody->EndUndoGroup();
    pnLink->hide();
    txtBody->setFocus();
}

bool TComposer::txtBodyKeyDown(QKeyEvent* event) {
    // Every key-down in the body starts by switching Num Lock off, as the window's show does.
    SwitchNumLockOff();
    // For a read-only body the editor gets the key unchanged.
    if (txtBody->isReadOnly())
        return false;
    const bool swallowed = vietKeyDown(event);
    // A key that was replaced is swallowed. Any key other than Return, Enter or Space goes to the
    // editor as it is.
    if (swallowed || (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter && event->key() != Qt::Key_Space))
        return swallowed;
    if (txtBody->SelectionExists())
        return false;
    // Enter or Space right after a link: typing goes on as plain text.
    bool atEnd = false;
    const int item = txtBody->CaretItemStyle(&atEnd);
    const int current = txtBody->CurTextStyleNo();
    // The caret must sit at the end of a link item whose style is also the current style. The
    // current format is then switched to the plain-text form of that style, so the Enter or Space,
    // and the text after it, are not part of the link.
    if (item >= 0 && atEnd && item == current && txtBody->Style().TextStyle(current).Hypertext) {
        QTextCharFormat plain = CharFormatOf(txtBody->Style().TextStyle(MakeTextStyle(current)), MakeTextStyle(current));
        txtBody->setCurrentCharFormat(plain);
    }
    // The editor still inserts the key itself.
    return false;
}

// Pictures.

void TComposer::InsertPic(const QImage& picture) {
    // Smileys are appended at the end of the document, not inserted at the caret.
    txtBody->AppendPicture(picture);
    txtBody->setFocus();
}

// Returns false, after showing an error box, when the file is too large, too big in pixels or
// unreadable.
bool TComposer::InsertImageFile(const QString& path) {
    const QImage image = readPictureFile(path);
    if (image.isNull()) {
        QMessageBox::critical(this, QStringLiteral("Error"), QStringLiteral("Cannot read picture from file ") + path);
        return false;
    }
    // A GIF goes to the end of the document, continuing the last paragraph.
    if (QFileInfo(path).suffix().toLower() == QLatin1String("gif"))
        txtBody->AppendPicture(image);
    else
        txtBody->InsertPicture(image);
    return true;
}

void TComposer::btnCenterClick() {
    const QStringList chosen = RunOpenDialog(QStringLiteral("Inserting Image"), ImageFilters, false, nullptr);
    if (!chosen.isEmpty())
        InsertImageFile(chosen.constFirst());
}

// Files.

bool TComposer::AskSaveDocument() {
    // Returns true when the caller may go on. Yes gives the result of saving, so a cancelled or
    // failed save stops the caller; Cancel or closing the box also gives false.
    if (!txtBody->Modified())
        return true;
    switch (QMessageBox::question(this, QStringLiteral("File was modified"), QStringLiteral("Save file now?"),
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes: return SaveDocument();
    case QMessageBox::No: return true;
    default: return false;
    }
}

bool TComposer::SaveDocument() {
    // Without a file name, the user is asked for one; with a name, the document is always written
    // in RVF.
    if (EditorFileName.isEmpty())
        return SaveDocumentAs();
    try {
        txtBody->SaveRVF(EditorFileName);
    } catch (const Exception& e) {
        QMessageBox::critical(this, QStringLiteral("Error"), QStringLiteral("Error during saving\n") + e.Message);
        return false;
    }
    // The modified flag and status are cleared only after a successful write.
    txtBody->SetModified(false);
    setStatus(0, QString());
    return true;
}

bool TComposer::SaveDocumentAs() {
    int index = 1;
    // The file is written through SaveDocument, so it is stored in RVF. The window title changes
    // only after a successful save, while EditorFileName keeps the path even if the save fails.
    const QString path = RunSaveDialog(QStringLiteral("Save & Export"), SaveFilters, QStringLiteral("rvf"), &index);
    if (path.isEmpty())
        return false;
    EditorFileName = path;
    if (!SaveDocument())
        return false;
    window.setWindowTitle(QFileInfo(path).fileName());
    return true;
}

void TComposer::NewDocument() {
    // Choosing Cancel leaves the current document untouched.
    if (!AskSaveDocument())
        return;
    EditorFileName.clear();
    txtBody->ClearDocument();
    txtBody->SetModified(false);
    setStatus(0, QString());
    txtBodyCaretStyle(txtBody->CurTextStyleNo());
}

void TComposer::WarnUnicodeStyle() {
    // The message uses \r for its line breaks.
    if (!txtBody->Style().TextStyle(txtBody->CurTextStyleNo()).Unicode)
        QMessageBox::warning(this, QStringLiteral("Warning"),
                             QStringLiteral("Loading/Inserting Unicode data using non-Unicode text style.\rText will be "
                                            "converted.\rChoose \"Unicode\" style in combo to use Unicode text style"));
}

void TComposer::OpenClick() {
    if (!AskSaveDocument())
        return;
    // The index starts at 1 (RTF) so that a dialog that reports no filter still gives a valid
    // kind.
    int index = 1;
    const QStringList chosen = RunOpenDialog(QStringLiteral("Loading & Import"), OpenFilters, false, &index);
    if (!chosen.isEmpty())
        OpenDocumentFile(chosen.constFirst(), index);
}

bool TComposer::OpenDocumentFile(const QString& path, int filterIndex) {
    // The wait cursor is restored after the catch, so a thrown Exception still restores it.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    try {
        switch (filterIndex) {
        case 1: txtBody->LoadRTF(path); break;
        case 2: {
            // The file is read once to detect Unicode and then loaded again by LoadText.
            const bool unicode = IsUnicodeText(ReadEditorFile(path));
            if (unicode)
                WarnUnicodeStyle();
            txtBody->LoadText(path, unicode);
            break;
        }
        case 3: txtBody->LoadText(path, false); break;
        case 4:
            WarnUnicodeStyle();
            txtBody->LoadText(path, true);
            break;
        case 5: txtBody->LoadRVF(path); break;
        case 6: txtBody->LoadHTML(path); break; // the attachment list stays
        // An index outside 1 to 6 is reported like any other load error.
        default: throw EInOutError(QStringLiteral("Unknown file kind."));
        }
    } catch (const Exception& e) {
        error = e.Message;
    }
    QApplication::restoreOverrideCursor();
    // The remembered file is the one just opened when it is in the own format, so "Save"
    // never writes another document over the file last saved.
    EditorFileName = error.isEmpty() && filterIndex == 5 ? path : QString();
    // The document is marked unmodified even after a failed load, whatever part of it has been
    // loaded.
    txtBody->SetModified(false);
    setStatus(0, QString());
    if (!error.isEmpty()) {
        QString message = QStringLiteral("Error during loading");
        // The loader's warnings are added only for RTF.
        if (filterIndex == 1 && !txtBody->LoadWarnings.isEmpty())
            message += QStringLiteral("\r(") + txtBody->LoadWarnings.join(QString()) + QLatin1Char(')');
        QMessageBox::critical(this, QStringLiteral("Error"), message + QLatin1Char('\n') + error);
        return false;
    }
    return true;
}

void TComposer::SaveClick() {
    int index = 1;
    // This exports in any format without changing EditorFileName or the modified flag.
    const QString path = RunSaveDialog(QStringLiteral("Save & Export"), SaveFilters, QStringLiteral("rvf"), &index);
    if (!path.isEmpty())
        SaveDocumentFile(path, index);
}

bool TComposer::SaveDocumentFile(const QString& path, int filterIndex) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    try {
        switch (filterIndex) {
        case 1: txtBody->SaveRVF(path); break;
        case 2: txtBody->SaveRTF(path); break;
        // Both text writers use a width of 80 columns; the HTML writers take "img" as the picture
        // prefix, and true selects the CSS variant.
        case 3: txtBody->SaveText(path, 80, false); break;
        case 4: txtBody->SaveText(path, 80, true); break;
        case 5: txtBody->SaveHTML(path, HtmlTitle, QStringLiteral("img"), true); break;
        case 6: txtBody->SaveHTML(path, HtmlTitle, QStringLiteral("img"), false); break;
        default: throw EInOutError(QStringLiteral("Unknown file kind."));
        }
    } catch (const Exception& e) {
        error = e.Message;
    }
    QApplication::restoreOverrideCursor();
    if (!error.isEmpty()) {
        QMessageBox::critical(this, QStringLiteral("Error"), QStringLiteral("Error during saving\n") + error);
        return false;
    }
    return true;
}

void TComposer::AttachFiles(const QStringList& paths) {
    // Each path is added at the end of the list in native form, followed by ";" and a line break;
    // an empty list from a cancelled dialog adds nothing.
    for (const QString& path : paths) {
        txtAttach->moveCursor(QTextCursor::End);
        txtAttach->insertPlainText(QDir::toNativeSeparators(path) + QStringLiteral(";\n"));
    }
}

void TComposer::HelpPageShow() {
    // Ships with the program: beside it, or in its installed data folder.
    const QString path = ResourceFile(HelpFile, exeDir);
    try {
        if (path.isEmpty())
            throw EInOutError(QStringLiteral("\"%1\" is missing.").arg(HelpFile));
        txtHelp->LoadRTF(path);
    } catch (const Exception& e) {
        // When the file is missing or fails to load, the reason is shown in the help pane itself.
        txtHelp->ClearDocument();
        txtHelp->InsertUnicodeText(QStringLiteral("The help file could not be read: ") + e.Message);
    }
    // The reload cannot be undone.
    txtHelp->document()->clearUndoRedoStacks();
}

// Commands of the mail window.

void TComposer::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // OK is enabled only while nothing is being sent; these calls undo what CheckMailStarted
    // disables.
    window.bbtnOK->setEnabled(!window.ComposerSend->Sending());
    window.CancelBtn->setEnabled(true);
    window.lblSpeak->setEnabled(true);
    window.cbLanguage->setEnabled(true);
    SetChoosersEnabled(true);
}

void TComposer::FirstVisit() {
    // The static counter means the help text appears only on the program's first visit.
    if (EditorVisits == 0)
        txtBody->InsertUnicodeText(QString(HelpText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    txtBody->setFocus();
    if (window.cbLanguage->currentIndex() != VietnameseLanguageIndex) {
        // The blocker keeps the combo box's signals quiet, so nothing connected to it reacts to
        // this programmatic change.
        const QSignalBlocker quiet(window.cbLanguage);
        window.cbLanguage->setCurrentIndex(VietnameseLanguageIndex);
    }
    Charset = QStringLiteral("UTF-7");
    ++EditorVisits;
}

// Vietnamese typing.

void TComposer::buildChoosers() {
    auto* grid = new QGridLayout(window.VowelPanel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    // First row "A", "I", "O", "Y"; second row "Ð", "E", "U".
    const int row[] = {0, 1, 0, 0, 1, 0, 1};
    const int column[] = {0, 1, 1, 2, 2, 3, 0};
    for (int c = 0; c < VowelChooserCount; ++c) {
        const TVowelChooser& chooser = VowelChoosers()[c];
        auto* box = new QComboBox(window.VowelPanel);
        box->setObjectName(QStringLiteral("ComboBox") + (c == 6 ? QStringLiteral("D") : QString::fromLatin1(chooser.Caption)));
        for (int i = 0; i < chooser.Count; ++i)
            box->addItem(QString(QChar(chooser.Entries[i].Letter)));
        // Not an edit field: the caption shows until an entry is picked, which inserts it once.
        box->setPlaceholderText(QString::fromUtf8(chooser.Caption));
        // With index -1 the placeholder caption shows. activated fires only for user picks, and
        // ChooserChange sets the index back to -1 after each one.
        box->setCurrentIndex(-1);
        box->setEnabled(false);
        connect(box, &QComboBox::activated, this, [this, c](int index) { ChooserChange(c, index); });
        grid->addWidget(box, row[c], column[c]);
        VowelChooser[c] = box;
    }
    cbVietnamese = new QCheckBox(QStringLiteral("Vietnamese typing (F12)"), window.VowelPanel);
    cbVietnamese->setChecked(true);
    // The checkbox spans the row below the choosers.
    grid->addWidget(cbVietnamese, 2, 0, 1, 4);
    connect(cbVietnamese, &QCheckBox::toggled, this, [this](bool on) {
        Viet.Reset();
        setStatus(1, on ? QStringLiteral("Vietnamese typing on") : QStringLiteral("Vietnamese typing off"));
    });
    // A click or a caret move drops the typing state.
    connect(txtBody, &QTextEdit::cursorPositionChanged, this, [this] {
        // This skips the editor's own replacements and the caret position that typing has just
        // produced; any other caret move drops the typing state.
        if (!vietEditing && txtBody->textCursor().position() != vietPosition) {
            Viet.Reset();
            vietPosition = -1;
        }
    });
    // F12 works anywhere inside the window, including its child widgets.
    auto* toggle = new QShortcut(QKeySequence(Qt::Key_F12), &window, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(toggle, &QShortcut::activated, cbVietnamese, &QCheckBox::toggle);

    const TLanguageSample* samples = LanguageSamples();
    window.cbLanguage->clear();
    for (int i = 0; i < LanguageSampleCount; ++i)
        window.cbLanguage->addItem(QString::fromUtf8(samples[i].Caption));
    // The combo box shows the sample captions in table order and starts with none selected.
    window.cbLanguage->setMaxVisibleItems(15);
    window.cbLanguage->setCurrentIndex(-1);
    connect(window.cbLanguage, &QComboBox::activated, this, &TComposer::cbLanguageChange);
}

void TComposer::SetChoosersEnabled(bool enabled) {
    for (QComboBox* box : VowelChooser)
        box->setEnabled(enabled);
}

bool TComposer::vietKeyDown(QKeyEvent* event) {
    // Returns true only when the character before the caret was replaced, so the key must be
    // swallowed.
    if (!cbVietnamese->isChecked())
        return false;
    QTextCursor c = txtBody->textCursor();
    const int key = event->key();
    // Line breaks, deletions, selections and Ctrl or Alt chords end the current letter, so the
    // state is reset and the key goes through.
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Backspace || key == Qt::Key_Delete ||
        c.hasSelection() || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        Viet.Reset();
        vietPosition = -1;
        return false;
    }
    const QString text = event->text();
    // Only a single printable character or a tab is considered.
    if (text.size() != 1 || !(text[0].isPrint() || text[0] == QLatin1Char('\t')))
        return false;
    if (c.position() != vietPosition)
        Viet.Reset(); // the caret moved since the last key
    // Only the character to the left within the same paragraph counts; at the start of a paragraph
    // it is a null QChar.
    const QChar before = c.position() > c.block().position() ? txtBody->document()->characterAt(c.position() - 1) : QChar();
    const TVietTyping::Answer answer = Viet.KeyPress(text[0], before);
    if (!answer.Replace) {
        // For example, with the caret at 10 and 'a' not replaced, 11 is stored; if the next key
        // arrives at 11, the typing state carries over.
        vietPosition = c.position() + 1; // where the editor puts the caret after typing the key
        return false;
    }
    vietEditing = true;
    txtBody->ReplaceCharBeforeCaret(answer.Letter);
    vietEditing = false;
    vietPosition = txtBody->textCursor().position();
    return true;
}

void TComposer::ChooserChange(int chooser, int index) {
    QComboBox* box = VowelChooser[chooser];
    // Setting the index back to -1 shows the caption again, so picking the same entry twice
    // inserts twice.
    box->setCurrentIndex(-1); // the caption again; the next pick inserts again
    if (index < 0 || txtBody->isReadOnly())
        return;
    if (EditorPages->currentWidget() != txtBody)
        EditorPages->setCurrentWidget(txtBody);
    const QString letter(QChar(VowelChoosers()[chooser].Entries[index].Letter));
    QTextCursor c = txtBody->textCursor();
    const QChar before = !c.hasSelection() && c.position() > c.block().position()
                             ? txtBody->document()->characterAt(c.position() - 1)
                             : QChar();
    // The choice replaces the previous letter only when the caret is still where typing left it
    // and Viet accepts the pick with that letter. Otherwise the pick is recorded against no letter
    // and the letter is inserted.
    const bool replace = c.position() == vietPosition && Viet.ChooserPick(chooser, index, before);
    if (!replace)
        Viet.ChooserPick(chooser, index, QChar());
    vietEditing = true;
    if (replace)
        txtBody->ReplaceCharBeforeCaret(letter);
    else
        txtBody->InsertUnicodeText(letter);
    vietEditing = false;
    vietPosition = txtBody->textCursor().position();
    txtBody->setFocus();
}

void TComposer::cbLanguageChange(int index) {
    // The last sample entry is the empty one. For example, with 20 samples, indices 0 to 18 act
    // and 19 does nothing.
    if (index < 0 || index >= LanguageSampleCount - 1)
        return; // the empty entry does nothing
    const TLanguageSample& sample = LanguageSamples()[index];
    Charset = QString::fromLatin1(sample.Charset);
    // The clear and the sample text form one undo step.
    txtBody->BeginUndoGroup();
    txtBody->ClearDocument();
    txtBody->InsertUnicodeText(QString::fromStdU16String(sample.Sample).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    txtBody->EndUndoGroup();
    Viet.Reset();
    vietPosition = -1;
}

void TComposer::CheckMailStarted() {
    // The same four controls are enabled again by showEvent.
    for (QWidget* w : {static_cast<QWidget*>(window.bbtnOK), static_cast<QWidget*>(window.CancelBtn),
                       static_cast<QWidget*>(window.lblSpeak), static_cast<QWidget*>(window.cbLanguage)})
        w->setEnabled(false);
}

void TComposer::NewClick() {
    if (window.PageControl1->currentWidget() != this)
        window.PageControl1->setCurrentWidget(this);
    txtBody->setFocus();
    // There is no prompt to save; the file name is dropped, so the next Save asks for one.
    txtBody->ClearDocument(); // one undoable edit; the header and attachments stay
    EditorFileName.clear();
    txtBody->viewport()->update();
}

void TComposer::ReplyWith(const QString& text, const QString& from, const QString& subject) {
    window.PageControl1->setCurrentWidget(this);
    QString quoted;
    // Every line of the reply gets "> " in front; for example, "hi\r\nyo" becomes "> hi\n> yo\n".
    // A trailing line break in text adds a final line with only "> ".
    const QStringList lines = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(QLatin1Char('\n'));
    for (const QString& line : lines)
        quoted += QStringLiteral("> ") + line + QLatin1Char('\n');
    txtBody->BeginUndoGroup();
    txtBody->ClearDocument();
    txtBody->InsertUnicodeText(QStringLiteral("\n\n") + quoted);
    txtBody->EndUndoGroup();
    // Two empty lines stay above the quote, and the caret goes to the top for the reply.
    QTextCursor top = txtBody->textCursor();
    top.movePosition(QTextCursor::Start);
    txtBody->setTextCursor(top);
    EditorFileName.clear();
    txtTo->setText(from);
    txtSubject->setText(QStringLiteral("Re: ") + subject);
    txtBody->setFocus();
}

bool TComposer::eventFilter(QObject* watched, QEvent* event) {
    // With Ctrl held, the panel shows 10 pixels from the window's right edge and 60 pixels down,
    // clamped to x = 0. With Shift held, it hides. The event is always passed on, so the button
    // still gets it.
    if (watched == window.btnPrint && (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter)) {
        const Qt::KeyboardModifiers mods = QApplication::keyboardModifiers();
        if (mods & Qt::ControlModifier) {
            if (!IconPanel->isVisible()) {
                IconPanel->move(qMax(0, window.width() - IconPanel->width() - 10), 60);
                IconPanel->show();
                IconPanel->raise();
            }
        } else if (mods & Qt::ShiftModifier) {
            IconPanel->hide();
        }
    }
    return QWidget::eventFilter(watched, event);
}
