/*
 * A framed child widget that floats over its parent, with a caption bar (bold title, close button)
 * above a body area for content. Dragging the caption moves the panel within the parent's bounds,
 * and AddMinimiseButton can add a button that folds the body away. fitContents runs on show,
 * layout, style and font events and only ever grows the panel to fit its contents. The panel
 * starts hidden, and closing hides it without deleting it.
 */
#include "components/panels/FloatingPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

TFloatingPanel::TFloatingPanel(const QString& caption, QWidget* parent)
    : QFrame(parent), captionBar(new QWidget(this)), captionText(new QLabel(caption, captionBar)),
      closeButton(new QToolButton(captionBar)), body(new QWidget(this)) {
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    captionBar->setObjectName(QStringLiteral("FloatingPanelCaption"));
    captionBar->setAutoFillBackground(true);
    captionBar->setBackgroundRole(QPalette::Mid);
    captionBar->setCursor(Qt::SizeAllCursor);
    QFont bold = captionText->font();
    bold.setBold(true);
    captionText->setFont(bold);
    closeButton->setAutoRaise(true);
    // Glyphs drawn as text take the caption's text colour from the skin.
    closeButton->setObjectName(QStringLiteral("FloatingPanelClose"));
    closeButton->setText(QStringLiteral("\u2715"));
    closeButton->setToolTip(QStringLiteral("Close"));
    auto* captionRow = new QHBoxLayout(captionBar);
    captionRow->setContentsMargins(6, 2, 2, 2);
    captionRow->addWidget(captionText, 1);
    captionRow->addWidget(closeButton);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    column->addWidget(captionBar);
    column->addWidget(body, 1);
    // Close only hides, so the panel and its contents survive for the next show.
    connect(closeButton, &QToolButton::clicked, this, &QWidget::hide);
    // The caption bar's mouse events reach eventFilter, which implements dragging.
    captionBar->installEventFilter(this);
    // It starts hidden; the Show event on first display is what runs fitContents.
    hide();
}

bool TFloatingPanel::event(QEvent* event) {
    // The base class handles the event first, so layout and style are current when fitContents
    // measures.
    const bool handled = QFrame::event(event);
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::LayoutRequest:
    case QEvent::StyleChange:
    case QEvent::FontChange:
        fitContents();
        break;
    default:
        break;
    }
    return handled;
}

void TFloatingPanel::fitContents() {
    // The panel floats outside any layout: it grows to what its texts need in the font of
    // the skin in use (its design size stays the smallest). A folded panel stays folded.
    if (!body->isVisibleTo(this) || !layout())
        return;
    const QSize least = minimumSizeHint();
    // The size only grows: a panel 200 wide with a least width of 260 becomes 260, while one 300
    // wide stays 300.
    const int w = qMax(width(), least.width());
    // When the layout's height depends on width, the height needed at the new width w is used
    // instead of the plain least height.
    const int h = qMax(height(), hasHeightForWidth() ? heightForWidth(w) : least.height());
    if (w != width() || h != height())
        resize(w, h);
}

QString TFloatingPanel::Caption() const { return captionText->text(); }

QToolButton* TFloatingPanel::AddMinimiseButton() {
    // Further calls return the same button rather than adding another.
    if (minimiseButton)
        return minimiseButton;
    minimiseButton = new QToolButton(captionBar);
    minimiseButton->setAutoRaise(true);
    minimiseButton->setObjectName(QStringLiteral("FloatingPanelMinimise"));
    minimiseButton->setText(QStringLiteral("\u2212"));
    minimiseButton->setToolTip(QStringLiteral("Minimise"));
    // Index 1 puts the button between the caption text and the close button.
    static_cast<QHBoxLayout*>(captionBar->layout())->insertWidget(1, minimiseButton);
    connect(minimiseButton, &QToolButton::clicked, this, [this] {
        // The fold state is read from the body's visibility; folding leaves the caption height
        // plus the 2 pixels of frame margin, and unfolding returns to the size hint's height.
        const bool fold = body->isVisible();
        body->setVisible(!fold);
        minimiseButton->setText(fold ? QStringLiteral("\u25A1") : QStringLiteral("\u2212"));
        resize(width(), fold ? captionBar->sizeHint().height() + 2 : sizeHint().height());
    });
    return minimiseButton;
}

bool TFloatingPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == captionBar) {
        if (event->type() == QEvent::MouseButtonPress) {
            // The pointer's offset from the panel's position is kept, so each move shifts the
            // panel exactly as far as the pointer moved; the press is consumed, and the panel is
            // raised.
            dragStart = static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - pos();
            raise();
            return true;
        }
        if (event->type() == QEvent::MouseMove && (static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton)) {
            QPoint to = static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - dragStart;
            if (QWidget* p = parentWidget()) {
                // With a parent 800 wide and a panel 300 wide, x stays within 0..500; qMax keeps
                // the range valid when the panel is wider than its parent, pinning it to 0.
                to.setX(qBound(0, to.x(), qMax(0, p->width() - width())));
                to.setY(qBound(0, to.y(), qMax(0, p->height() - height())));
            }
            move(to);
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void CenterInClient(QWidget* control, QWidget* form) {
    // Integer division that rounds toward zero, as the C++ operator does.
    const int left = form->width() / 2 - control->width() / 2;
    const int top = form->height() / 2 - control->height() / 2;
    // A control larger than the form would get a negative offset, and it is pinned to 0 instead.
    control->move(qMax(0, left), qMax(0, top));
}
