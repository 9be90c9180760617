#include "app/FocusReturn.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

TFocusReturn::TFocusReturn(QWidget* w) : QObject(w), fallback(w) { qApp->installEventFilter(this); }

bool TFocusReturn::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type != QEvent::WindowDeactivate && type != QEvent::Hide) || !watched->isWidgetType())
        return false;
    auto* closing = static_cast<QWidget*>(watched);
    if (!closing->isWindow() || closing == fallback)
        return false;
    // Only a window that holds the keyboard as it goes. The toolkit takes the activation
    // from a window as it hides it, before the hide event: a deactivation of a window
    // being hidden is that. A window left for another program is not hidden then, and
    // menus, pop-up lists and tool tips never hold the keyboard.
    const bool going = type == QEvent::WindowDeactivate ? closing->isHidden() : QApplication::activeWindow() == closing;
    const Qt::WindowType kind = closing->windowType();
    if (!going || kind == Qt::Popup || kind == Qt::ToolTip || kind == Qt::SplashScreen)
        return false;
    QPointer<QWidget> target = closing->parentWidget() ? closing->parentWidget()->window() : nullptr;
    if (!target || !target->isVisible())
        target = fallback;
    // After the hide has run its course, and only if no other window of the program has
    // taken the keyboard meanwhile.
    QTimer::singleShot(0, this, [target] {
        QWidget* active = QApplication::activeWindow();
        if (target && target->isVisible() && (!active || !active->isVisible()))
            target->activateWindow();
    });
    return false;
}
