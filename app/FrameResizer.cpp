/*
 * TFrameResizer lets a frameless window be resized from its border. It watches mouse and hover
 * events of every widget in the window, maps the pointer into window coordinates and asks EdgesAt
 * which edges it grips. Moves set a matching resize cursor, and a left press there starts a resize
 * by the window system. TKeepMaximized watches only the window: it arms a flag when a native
 * surface is created while the window is shown maximised, and maximises again if the next state
 * change drops that state.
 */
#include "app/FrameResizer.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPlatformSurfaceEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

// The filter sits on the application rather than the window because mouse and hover events go to
// whichever child widget is under the pointer; events of other top-level windows are passed over
// below.
TFrameResizer::TFrameResizer(QWidget* w) : QObject(w), window(w) { qApp->installEventFilter(this); }

Qt::Edges TFrameResizer::EdgesAt(const QPoint& pos) const {
    Qt::Edges edges;
    // A maximised or full-screen window offers no grip, so the cursor and press paths do nothing.
    // With width 800 and Border 6, x = 797 adds RightEdge; x = 2, y = 3 gives LeftEdge|TopEdge, a
    // corner.
    if (window->isMaximized() || window->isFullScreen())
        return edges;
    if (pos.x() < Border)
        edges |= Qt::LeftEdge;
    if (pos.x() >= window->width() - Border)
        edges |= Qt::RightEdge;
    if (pos.y() < Border)
        edges |= Qt::TopEdge;
    if (pos.y() >= window->height() - Border)
        edges |= Qt::BottomEdge;
    return edges;
}

bool TFrameResizer::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress && type != QEvent::HoverMove)
        return QObject::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != window)
        return QObject::eventFilter(watched, event);
    // Hover events carry a position local to the widget, mouse events a global one; both are
    // brought to window coordinates so a child touching the border grips like the frame would.
    const QPoint global = type == QEvent::HoverMove ? widget->mapToGlobal(static_cast<QHoverEvent*>(event)->position().toPoint())
                                                    : static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
    const Qt::Edges edges = EdgesAt(window->mapFromGlobal(global));
    if (type == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(event);
        // Returning true consumes the press only when the window system took the resize; otherwise
        // it reaches the widget as an ordinary click.
        if (edges && me->button() == Qt::LeftButton && window->windowHandle() &&
            window->windowHandle()->startSystemResize(edges))
            return true;
        return QObject::eventFilter(watched, event);
    }
    // The cursor tells where the border grips.
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
        shape = Qt::SizeFDiagCursor;
    else if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge))
        shape = Qt::SizeBDiagCursor;
    else if (edges & (Qt::LeftEdge | Qt::RightEdge))
        shape = Qt::SizeHorCursor;
    else if (edges & (Qt::TopEdge | Qt::BottomEdge))
        shape = Qt::SizeVerCursor;
    // cursorSet records that this filter set the cursor, so unsetCursor runs once, on leaving a
    // border this filter had marked, and not on every move inside the window.
    if (edges && !cursorSet) {
        window->setCursor(shape);
        cursorSet = true;
    } else if (edges && cursorSet) {
        window->setCursor(shape);
    } else if (!edges && cursorSet) {
        window->unsetCursor();
        cursorSet = false;
    }
    return QObject::eventFilter(watched, event);
}

TKeepMaximized::TKeepMaximized(QWidget* w) : QObject(w), window(w) { window->installEventFilter(this); }

bool TKeepMaximized::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::PlatformSurface &&
        static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() == QPlatformSurfaceEvent::SurfaceCreated) {
        // A surface created while the window is visible and maximised arms the flag for the state
        // change that follows.
        recreatedWhileMaximized = window->isVisible() && window->isMaximized();
    } else if (event->type() == QEvent::WindowStateChange && recreatedWhileMaximized) {
        recreatedWhileMaximized = false;
        // Only the first state change after arming is checked; a minimise or full screen is left
        // alone. The re-maximise is deferred to the event loop so it runs after the current state
        // change is delivered.
        if (!(window->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)))
            QTimer::singleShot(0, window, [w = window] { w->showMaximized(); });
    }
    return QObject::eventFilter(watched, event);
}
