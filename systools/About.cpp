/*
 * Builds a frameless About dialog with its own caption bar, a version and hot-key panel, a picture
 * and two tabs: one with this machine's facts for root, one with the credits text. The dialog
 * filters events of the caption bar, the caption label and the picture. Presses and moves on the
 * first two drag the window, and a release on the picture closes it and asks for the product page.
 * Drag state is kept in dragging and dragOffset between calls.
 */
#include "systools/About.h"

#include "components/skin/TextFit.h"

#include "systools/SystemFacts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Shown read-only in the Credits tab.
const char* const Credits =
    "This program is provided \"as is\", without warranty of any kind, express or implied, including "
    "the warranties of merchantability and fitness for a particular purpose. In no event shall the "
    "authors be liable for any claim, damages or other liability arising from its use.\n\n"
    "Built with thanks on:\n"
    "  Qt and Qt WebEngine (The Qt Company)\n    https://www.qt.io\n"
    "  Chromium (The Chromium Authors)\n    https://www.chromium.org\n"
    "  libcurl (Daniel Stenberg et al.)\n    https://curl.se\n"
    "  GMime (Jeffrey Stedfast)\n    https://github.com/jstedfast/gmime\n"
    "  gumbo (Google)\n    https://github.com/google/gumbo-parser\n"
    "  c-ares\n    https://c-ares.org\n"
    "  XCB and xdg-utils (freedesktop.org)\n    https://www.freedesktop.org\n";
} // namespace

// FramelessWindowHint drops the system title bar, so closing and dragging come from the caption
// bar built below and from eventFilter.
TAbout::TAbout(QWidget* parent, const QString& root) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("About"));
    setWindowTitle(QStringLiteral("About"));
    // A frameless window has no frame of its own; this border outlines it.
    setStyleSheet(QStringLiteral("TAbout { border: 1px solid #2f7f7f; }"));

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(1, 1, 1, 1);
    v->setSpacing(4);
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("CaptionBar"));
    bar->setAutoFillBackground(true);
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(6, 2, 2, 2);
    Caption = new QLabel(QStringLiteral("Quillmoor"), bar);
    QFont f = Caption->font();
    f.setBold(true);
    f.setItalic(true);
    f.setPointSizeF(f.pointSizeF() * 1.4);
    Caption->setFont(f);
    Caption->setStyleSheet(QStringLiteral("color: teal;"));
    CloseButton = new QToolButton(bar);
    CloseButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    CloseButton->setAutoRaise(true);
    h->addWidget(Caption, 1);
    h->addWidget(CloseButton);
    // Both the bar and the label on it are watched, so a press anywhere in the caption starts a
    // drag.
    bar->installEventFilter(this);
    Caption->installEventFilter(this);
    v->addWidget(bar);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(8, 0, 8, 0);
    PanelText = new QLabel(QStringLiteral("Version 5.10\n"
                                          "Default Hotkey 01:   Ctrl + S\n"
                                          "Default Hotkey 02:   Ctrl + Alt + O\n"
                                          "Default Hotkey 03:   Ctrl + Alt + H\n"
                                          "Hotkey 01:   Go to Screen Saver\n"
                                          "Hotkey 02:   To bring back Quillmoor\n"
                                          "Hotkey 03:   To hide Quillmoor"),
                           this);
    PanelText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1 = new QLabel(this);
    Image1->setFixedSize(100, 100);
    Image1->setToolTip(QStringLiteral("Click"));
    Image1->setCursor(Qt::PointingHandCursor);
    // Uses the application's icon when one is set, otherwise the style's computer icon, at 96
    // pixels inside the 100-pixel label.
    Image1->setPixmap(QApplication::windowIcon().isNull()
                          ? style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(96, 96)
                          : QApplication::windowIcon().pixmap(96, 96));
    Image1->setAlignment(Qt::AlignCenter);
    Image1->installEventFilter(this);
    top->addWidget(PanelText, 1);
    top->addWidget(Image1, 0, Qt::AlignTop);
    v->addLayout(top, 1);

    PageControl1 = new QTabWidget(this);
    PageControl1->setFixedHeight(209);
    Memo1 = new QPlainTextEdit(PageControl1);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The lines SystemFacts gives for root, one per line.
    Memo1->setPlainText(SystemFacts::Lines(root).join(u'\n'));
    Memo2 = new QPlainTextEdit(QString::fromUtf8(Credits), PageControl1);
    Memo2->setReadOnly(true);
    PageControl1->addTab(Memo1, QStringLiteral("System"));
    PageControl1->addTab(Memo2, QStringLiteral("Credits"));
    v->addWidget(PageControl1);

    // Closing rejects, so an exec() call returns Rejected.
    connect(CloseButton, &QToolButton::clicked, this, &QDialog::reject);
    // 360 x 416, or larger where the skin's font needs it for the hotkey texts.
    SizeByText(this, QSize(360, 416));
    // Starts at the dialog's minimum size, as set by the layout and the call above.
    resize(minimumSize());
}

bool TAbout::eventFilter(QObject* watched, QEvent* event) {
    // The dialog is closed before the signal is emitted, so connected slots run with it already
    // hidden; the release is consumed.
    if (watched == Image1 && event->type() == QEvent::MouseButtonRelease) {
        reject();
        emit ProductPageRequested();
        return true;
    }
    // Besides the picture only the bar and the caption have this filter; the cast is used only in
    // the mouse event cases below.
    if (watched != Image1) { // the caption drags the window
        auto* me = static_cast<QMouseEvent*>(event);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (me->button() == Qt::LeftButton) {
                dragging = true;
                // Offset of the cursor in the frame: a press at global (500, 300) with the frame
                // at (400, 250) gives (100, 50), and a move to (520, 310) puts the frame at (420,
                // 260).
                dragOffset = me->globalPosition().toPoint() - frameGeometry().topLeft();
            }
            break;
        case QEvent::MouseMove:
            if (dragging)
                move(me->globalPosition().toPoint() - dragOffset);
            break;
        case QEvent::MouseButtonRelease: dragging = false; break;
        default: break;
        }
    }
    // Events are passed on, not consumed, so the bar and the label still get their own handling.
    return QDialog::eventFilter(watched, event);
}
