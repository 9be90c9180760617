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
