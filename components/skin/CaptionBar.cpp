/*
 * Draws a skinned window's caption bar and carries out its window behaviour. The constructor lays
 * out the system-menu button, a stretching title and the roll-up button, and filters the top-level
 * window's events so the title and menu icon follow it. The system menu is refilled just before
 * each drop-down, and its entries only emit SystemCommand, leaving the action to the receiver.
 * Rolling up records the window's geometry and maximised state and pins its height to the bar's;
 * unrolling lifts the pin and restores both. SetCaption applies the skin's height, font and
 * colours.
 */
#include "components/skin/CaptionBar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolButton>
#include <QWindow>

namespace {
// A glyph of the style drawn in one colour: the caption's text colour, which the skin
// chooses to stand out from the bar.
QIcon Tinted(const QIcon& icon, const QColor& colour) {
    QIcon tinted;
    for (int size : {16, 32}) {
        QPixmap pm = icon.pixmap(size, size);
        QPainter p(&pm);
        // SourceIn keeps each pixel's alpha and takes the fill's colour, so the glyph keeps its
        // outline while every visible pixel becomes the caption colour.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(pm.rect(), colour);
        p.end();
        tinted.addPixmap(pm);
    }
    return tinted;
}
} // namespace

TCaptionBar::TCaptionBar(QWidget* parent)
    : QWidget(parent), menuButton(new QToolButton(this)), rollUpButton(new QToolButton(this)),
      title(new QLabel(this)), systemMenu(new QMenu(this)) {
    setObjectName(QStringLiteral("CaptionBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(6);
    menuButton->setObjectName(QStringLiteral("SystemMenuButton"));
    menuButton->setAutoRaise(true);
    menuButton->setToolTip(QStringLiteral("System menu"));
    menuButton->setPopupMode(QToolButton::InstantPopup);
    menuButton->setMenu(systemMenu);
    rollUpButton->setObjectName(QStringLiteral("RollUpButton"));
    rollUpButton->setAutoRaise(true);
    rollUpButton->setToolTip(QStringLiteral("Roll up"));
    title->setObjectName(QStringLiteral("CaptionText"));
    // Presses on the title fall through to the bar itself, where they start a drag or, doubled,
    // maximise.
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(menuButton);
    // Stretch 1 gives the title all spare width and pushes the roll-up button to the right edge.
    row->addWidget(title, 1);
    row->addWidget(rollUpButton);
    connect(rollUpButton, &QToolButton::clicked, this, [this] { SetRolledUp(!rolledUp); });
    // Rebuilt at each showing so Restore and Maximize are enabled to match the window's state at
    // that moment.
    connect(systemMenu, &QMenu::aboutToShow, this, &TCaptionBar::rebuildSystemMenu);
    // Without a parent, window() is the bar itself, so there is no other window to follow.
    if (parent) {
        window()->installEventFilter(this);
        title->setText(window()->windowTitle());
    }
    updateMenuIcon();
    // Applies the default caption so height, font and button styles are set before any skin is
    // given.
    SetCaption(caption);
}

void TCaptionBar::SetSystemMenuItems(QMenu* menu) { ownerItems = menu; rebuildSystemMenu(); }

void TCaptionBar::rebuildSystemMenu() {
    systemMenu->clear();
    // ownerItems is a QPointer: once the owner's menu is deleted only the window commands remain.
    if (ownerItems) {
        systemMenu->addActions(ownerItems->actions());
        systemMenu->addSeparator();
    }
    QWidget* w = window();
    const bool maximized = w->isMaximized();
    systemMenu->addAction(QStringLiteral("Restore"), this, [this] { emit SystemCommand(SC_RESTORE); })->setEnabled(maximized);
    systemMenu->addAction(QStringLiteral("Minimize"), this, [this] { emit SystemCommand(SC_MINIMIZE); });
    systemMenu->addAction(QStringLiteral("Maximize"), this, [this] { emit SystemCommand(SC_MAXIMIZE); })->setEnabled(!maximized);
    systemMenu->addSeparator();
    systemMenu->addAction(QStringLiteral("Close"), this, [this] { emit SystemCommand(SC_CLOSE); });
}

void TCaptionBar::SetCaption(const TSkinCaption& c) {
    caption = c;
    setFixedHeight(caption.Height);
    QFont f(caption.Font);
    f.setBold(true);
    title->setFont(f);
    QPalette p = title->palette();
    p.setColor(QPalette::WindowText, caption.Text);
    title->setPalette(p);
    // The style sheet also makes the label's background transparent so the painted gradient shows
    // behind the text.
    title->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(caption.Text.name()));
    const QString button = QStringLiteral("QToolButton { border: none; border-radius: 3px; padding: 2px; }"
                                          "QToolButton:hover { background: %1; }").arg(caption.ButtonHover.name());
    menuButton->setStyleSheet(button);
    rollUpButton->setStyleSheet(button);
    // The roll-up glyph is tinted with caption.Text, so it is redrawn whenever the caption
    // changes.
    updateRollUpIcon();
    update();
}

void TCaptionBar::updateMenuIcon() {
    // The window's own icon (the program's when the window has none).
    const QIcon icon = window()->windowIcon();
    menuButton->setIcon(icon.isNull() ? style()->standardIcon(QStyle::SP_TitleBarMenuButton) : icon);
}

void TCaptionBar::updateRollUpIcon() {
    rollUpButton->setIcon(Tinted(style()->standardIcon(rolledUp ? QStyle::SP_TitleBarUnshadeButton : QStyle::SP_TitleBarShadeButton),
                                 caption.Text));
}

QString TCaptionBar::Title() const { return title->text(); }

void TCaptionBar::SetRolledUp(bool rolled) {
    // Repeating the current state returns here, so a second roll-up cannot overwrite
    // unrolledGeometry with the rolled-up size.
    if (rolled == rolledUp)
        return;
    QWidget* w = window();
    if (rolled) {
        wasMaximized = w->isMaximized();
        // A maximised window is first made normal, so the geometry stored is its normal one and
        // the fixed height can take effect.
        if (wasMaximized)
            w->showNormal();
        unrolledGeometry = w->geometry();
        rolledUp = true;
        w->setFixedHeight(height());
    } else {
        rolledUp = false;
        // setFixedHeight set both minimum and maximum; both are lifted before setGeometry can give
        // back the old height.
        w->setMinimumHeight(0);
        w->setMaximumHeight(QWIDGETSIZE_MAX);
        w->setGeometry(unrolledGeometry);
        if (wasMaximized)
            w->showMaximized();
    }
    updateRollUpIcon();
    rollUpButton->setToolTip(rolled ? QStringLiteral("Roll down") : QStringLiteral("Roll up"));
    emit ChangeRollUpState(rolledUp);
}

bool TCaptionBar::eventFilter(QObject* watched, QEvent* event) {
    // The event is still passed on, so the window handles its own title and icon changes too.
    if (watched == window() && event->type() == QEvent::WindowTitleChange)
        title->setText(window()->windowTitle());
    if (watched == window() && event->type() == QEvent::WindowIconChange)
        updateMenuIcon();
    return QWidget::eventFilter(watched, event);
}

void TCaptionBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, caption.Background);
    // A vertical gradient; with no valid second colour the bar is flat.
    g.setColorAt(1, caption.Background2.isValid() ? caption.Background2 : caption.Background);
    painter.fillRect(rect(), g);
}

void TCaptionBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    QWidget* w = window();
    // The window manager moves the window when it accepts; otherwise the bar drags it by hand, and
    // a maximised window is not moved at all.
    if (QWindow* handle = w->windowHandle(); handle && !w->isMaximized() && handle->startSystemMove())
        return;
    dragging = !w->isMaximized();
    // Cursor offset from the frame's top-left: pressing at (300,210) on a frame at (250,200)
    // stores (50,10), so moving to (400,260) places the frame at (350,250).
    dragOffset = event->globalPosition().toPoint() - w->frameGeometry().topLeft();
}

void TCaptionBar::mouseMoveEvent(QMouseEvent* event) {
    if (dragging && (event->buttons() & Qt::LeftButton))
        window()->move(event->globalPosition().toPoint() - dragOffset);
}

void TCaptionBar::mouseReleaseEvent(QMouseEvent* event) {
    dragging = false;
    QWidget::mouseReleaseEvent(event);
}

void TCaptionBar::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        emit SystemCommand(window()->isMaximized() ? SC_RESTORE : SC_MAXIMIZE);
}
