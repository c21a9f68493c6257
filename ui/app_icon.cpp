/*
 * Paints the same picture afresh at five pixel sizes, 16 to 64, and gathers the pixmaps in one
 * QIcon, so that Qt can pick a drawn size instead of shrinking one large picture.
 */
#include "ui/app_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace qf {
namespace {

QPixmap DrawIcon(int size) {
    QPixmap image(size, size);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // From here on coordinates lie on a 48 by 48 grid. At size 16 the scale is 1/3, so the 1.5 pen
    // comes out half a pixel wide.
    p.scale(size / 48.0, size / 48.0);
    // Two pages, one behind the other: many files.
    p.setPen(QPen(QColor(60, 60, 90), 1.5));
    p.setBrush(QColor(225, 230, 240));
    p.drawRect(QRectF(12, 4, 26, 34));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6, 10, 26, 34));
    p.setPen(QPen(QColor(150, 150, 180), 1.5));
    for (int y = 18; y <= 38; y += 5) p.drawLine(QPointF(10, y), QPointF(28, y));
    // The quill.
    QPainterPath quill;
    quill.moveTo(44, 4);
    quill.cubicTo(30, 8, 22, 20, 20, 34);
    quill.cubicTo(28, 26, 38, 18, 44, 4);
    p.setPen(QPen(QColor(20, 90, 60), 1.2));
    p.setBrush(QColor(40, 150, 100));
    p.drawPath(quill);
    p.setPen(QPen(QColor(20, 60, 40), 2));
    p.drawLine(QPointF(20, 34), QPointF(17, 41));
    return image;
}

}  // namespace

QIcon AppIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64}) icon.addPixmap(DrawIcon(size));
    return icon;
}

}  // namespace qf
