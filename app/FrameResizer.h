#pragma once
// TFrameResizer: a frameless window resized by its edges and corners, as a framed one
// is: the cursor shows the direction near the border, and a press there hands the drag
// to the window system.
#include <QObject>

class QWidget;

class TFrameResizer : public QObject {
    Q_OBJECT
public:
    static constexpr int Border = 6; // pixels from the window's edge that grip it
    explicit TFrameResizer(QWidget* window);
    // The edges a point (window coordinates) grips; none inside or when maximised.
    Qt::Edges EdgesAt(const QPoint& pos) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window;
    bool cursorSet = false;
};

// TKeepMaximized: the main window opens maximised, but the browser engine's first view
// makes the toolkit re-create the native window after it was shown, and the window
// manager maps the new one unmaximised. The state dropped by that re-creation (not by the
// user) is asked for again.
class TKeepMaximized : public QObject {
    Q_OBJECT
public:
    explicit TKeepMaximized(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window;
    bool recreatedWhileMaximized = false;
};
