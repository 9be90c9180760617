/*
 * Draws the program icon as vector shapes on a 64-unit canvas, scaled to the pixmap's size, and
 * gathers seven such pixmaps from 16 to 256 pixels into one QIcon, which picks the nearest size
 * wherever the icon is shown.
 */
#include "app/ProgramIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {
QPixmap Draw(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Coordinates below are in 64ths of the side: at size 16 the factor is 0.25, so the 60-unit
    // disc is 15 pixels wide.
    p.scale(size / 64.0, size / 64.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x4e, 0x79));
    p.drawEllipse(QRectF(2, 2, 60, 60));
    p.setPen(QPen(QColor(0x9c, 0xc3, 0xe6), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(6, 6, 52, 52));
    // The quill is a closed band between two curves; the nib is a triangle at its lower end.
    QPainterPath quill;
    quill.moveTo(46, 10);
    quill.cubicTo(30, 14, 20, 28, 18, 46);
    quill.lineTo(22, 46);
    quill.cubicTo(24, 32, 32, 20, 46, 10);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(quill);
    QPainterPath nib;
    nib.moveTo(18, 46);
    nib.lineTo(14, 54);
    nib.lineTo(22, 46);
    p.setBrush(QColor(0xf2, 0xc1, 0x4e));
    p.drawPath(nib);
    return pixmap;
}
} // namespace

QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(Draw(size));
    return icon;
}
