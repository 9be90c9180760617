/*
 * Builds the toolbar icons by index. Some come from the current Qt style's standard icons; others
 * are painted here with QPainter on a 16-unit grid and rendered at 16 and 32 pixels; the program
 * icon fills two slots. Icon builds each index on first request and caches it, including unknown
 * indexes, whose null icon is cached too.
 */
#include "browser/ImageList.h"

#include "platform/ProgramIcon.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

namespace {
using Painter = void (*)(QPainter&);

// Icons drawn on a 16x16 grid, rendered at 16 and 32 pixels.
QIcon Drawn(Painter paint) {
    QIcon icon;
    for (int size : {16, 32}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // Scaling maps the 16-unit grid onto the pixmap: at 32 pixels one unit is two pixels, so
        // each painter draws its shape only once.
        p.scale(size / 16.0, size / 16.0);
        paint(p);
        p.end();
        // Both sizes go into one icon, and Qt picks the closer size when it draws.
        icon.addPixmap(pm);
    }
    return icon;
}

// Qt angles are in sixteenths of a degree, so phase counts quarter turns: phase 0 starts the 120°
// arc at 0°, phase 2 at 180°. Loading1 and Loading2 alternate between these two frames.
void Spinner(QPainter& p, int phase) {
    // A pale full circle is the track behind the moving arc.
    p.setPen(QPen(QColor(200, 210, 225), 2.2));
    p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    p.setPen(QPen(QColor(30, 110, 220), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(2.5, 2.5, 11, 11), phase * 16 * 90, 16 * 120);
}

void Lock(QPainter& p, bool closed) {
    // A closed lock is golden and an open one grey.
    const QColor body = closed ? QColor(230, 170, 30) : QColor(150, 150, 150);
    p.setPen(QPen(body.darker(160), 1.6));
    p.setBrush(Qt::NoBrush);
    QPainterPath shackle;
    shackle.moveTo(4.5, 8);
    shackle.lineTo(4.5, 5);
    // Starting at 180° and sweeping -180° draws the top half-circle from the left leg over to the
    // right leg.
    shackle.arcTo(QRectF(4.5, 1.5, 7, 7), 180, -180);
    // A closed shackle's right leg reaches the body at y 8. An open one stops at 5.5, and the
    // whole shackle then shifts 2.5 right and 1 up, out of the body.
    shackle.lineTo(11.5, closed ? 8 : 5.5);
    if (!closed)
        shackle.translate(2.5, -1);
    p.drawPath(shackle);
    p.setPen(QPen(body.darker(150), 1));
    p.setBrush(body);
    // The body is drawn after the shackle, so it covers the shackle's lower ends.
    p.drawRoundedRect(QRectF(2.5, 7.5, 11, 7.5), 1.5, 1.5);
}

void Envelope(QPainter& p) {
    p.setPen(QPen(QColor(60, 90, 150), 1.1));
    p.setBrush(QColor(250, 245, 225));
    p.drawRect(QRectF(1.5, 3.5, 13, 9));
    p.drawLine(QPointF(1.5, 3.5), QPointF(8, 9));
    p.drawLine(QPointF(14.5, 3.5), QPointF(8, 9));
}

void Feed(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(240, 130, 20));
    p.drawRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(3.3, 10.3, 2.6, 2.6));
    p.setPen(QPen(Qt::white, 1.7, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Both arcs are centred at (3.5, 10.5), with radii 6 and 10, and run from 0° to 90°: two rings
    // spreading up and right from the dot.
    p.drawArc(QRectF(-2.5, 4.5, 12, 12), 0, 16 * 90);
    p.drawArc(QRectF(-6.5, 0.5, 20, 20), 0, 16 * 90);
}

void Clock(QPainter& p) {
    p.setPen(QPen(QColor(70, 100, 70), 1.1));
    p.setBrush(QColor(235, 245, 235));
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setPen(QPen(QColor(40, 60, 40), 1.4, Qt::SolidLine, Qt::RoundCap));
    // One hand points straight up from the centre and the other to the lower right.
    p.drawLine(QPointF(8, 8), QPointF(8, 4));
    p.drawLine(QPointF(8, 8), QPointF(11, 9.5));
}

void Transfer(QPainter& p) {
    p.setPen(QPen(QColor(30, 120, 60), 1.8, Qt::SolidLine, Qt::RoundCap));
    // An upward green arrow on the left and a downward blue one on the right.
    p.drawLine(QPointF(5, 13), QPointF(5, 3));
    p.drawLine(QPointF(5, 3), QPointF(2.5, 5.5));
    p.drawLine(QPointF(5, 3), QPointF(7.5, 5.5));
    p.setPen(QPen(QColor(30, 80, 170), 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(11, 3), QPointF(11, 13));
    p.drawLine(QPointF(11, 13), QPointF(8.5, 10.5));
    p.drawLine(QPointF(11, 13), QPointF(13.5, 10.5));
}

// Go and Exit sit on the address bar, whose colour changes with the skin: each is a
// white glyph on a round badge of its own colour, visible on light and dark bars alike.
void Badge(QPainter& p, const QColor& fill) {
    p.setPen(QPen(fill.darker(150), 1));
    p.setBrush(fill);
    p.drawEllipse(QRectF(0.75, 0.75, 14.5, 14.5));
}

void GoArrow(QPainter& p) {
    Badge(p, QColor(40, 150, 70));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // A triangle pointing right.
    p.drawPolygon(QPolygonF({QPointF(6, 4), QPointF(12, 8), QPointF(6, 12)}));
}

void ExitCross(QPainter& p) {
    Badge(p, QColor(200, 50, 45));
    p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(5.2, 5.2), QPointF(10.8, 10.8));
    p.drawLine(QPointF(10.8, 5.2), QPointF(5.2, 10.8));
}

// A light body with a dark outline shows on light and dark bars alike.
void Page(QPainter& p) {
    p.setPen(QPen(QColor(60, 75, 95), 1.1));
    p.setBrush(Qt::white);
    QPainterPath sheet;
    sheet.moveTo(3.5, 1.5);
    sheet.lineTo(9.5, 1.5);
    sheet.lineTo(12.5, 4.5);
    sheet.lineTo(12.5, 14.5);
    sheet.lineTo(3.5, 14.5);
    sheet.closeSubpath();
    p.drawPath(sheet);
    // The folded top-right corner.
    p.drawPolyline(QPolygonF({QPointF(9.5, 1.5), QPointF(9.5, 4.5), QPointF(12.5, 4.5)}));
}

void Folder(QPainter& p) {
    p.setPen(QPen(QColor(120, 80, 10), 1.1));
    p.setBrush(QColor(245, 200, 80));
    QPainterPath folder;
    folder.moveTo(1.5, 3.5);
    folder.lineTo(6, 3.5);
    folder.lineTo(7.5, 5);
    folder.lineTo(14.5, 5);
    folder.lineTo(14.5, 13.5);
    folder.lineTo(1.5, 13.5);
    folder.closeSubpath();
    p.drawPath(folder);
    // The line marks the front flap.
    p.drawLine(QPointF(1.5, 7), QPointF(14.5, 7));
}

// Without a QApplication there is no style, so the icon is null.
QIcon Standard(QStyle::StandardPixmap sp) { return qApp ? QApplication::style()->standardIcon(sp) : QIcon(); }

// Indexes not listed here give a null icon, as the header states.
QIcon Make(int index) {
    switch (index) {
    case TImageList::Back: return Standard(QStyle::SP_ArrowBack);
    case TImageList::Forward: return Standard(QStyle::SP_ArrowForward);
    case TImageList::Stop: return Standard(QStyle::SP_BrowserStop);
    case TImageList::Loading1: return Drawn([](QPainter& p) { Spinner(p, 0); });
    case TImageList::Loading2: return Drawn([](QPainter& p) { Spinner(p, 2); });
    case TImageList::Refresh: return Standard(QStyle::SP_BrowserReload);
    case TImageList::Search: return Standard(QStyle::SP_FileDialogContentsView);
    case TImageList::Favorites: return Standard(QStyle::SP_DirLinkIcon);
    case TImageList::Home: return Standard(QStyle::SP_DirHomeIcon);
    case TImageList::Print: return Standard(QStyle::SP_FileDialogDetailedView);
    case TImageList::Open: return Drawn(Folder);
    case TImageList::BrowserTab: return ProgramIcon(); // a page without an icon of its own
    case TImageList::UrlHistory: return Drawn(Clock);
    case TImageList::HotKeys: return Standard(QStyle::SP_DesktopIcon);
    case TImageList::NewPage: return Drawn(Page);
    case TImageList::Go: return Drawn(GoArrow);
    case TImageList::Ftp: return Drawn(Transfer);
    case TImageList::MyPC: return Standard(QStyle::SP_ComputerIcon);
    case TImageList::Exit: return Drawn(ExitCross);
    case TImageList::Email: return Drawn(Envelope);
    case TImageList::FirstTab: return ProgramIcon();
    case TImageList::NotSecure: return Drawn([](QPainter& p) { Lock(p, false); });
    case TImageList::Secure: return Drawn([](QPainter& p) { Lock(p, true); });
    case TImageList::Rss: return Drawn(Feed);
    default: return {};
    }
}
} // namespace

QIcon TImageList::Icon(int index) {
    // Kept for the whole program run, so a style icon is fixed at its first request; a later
    // change of style does not refresh it.
    static QHash<int, QIcon> cache;
    auto it = cache.find(index);
    if (it == cache.end())
        it = cache.insert(index, Make(index));
    return *it;
}
