#include "ui/kind_images.h"

#include <QBitmap>
#include <QPainter>
#include <QPixmap>

namespace qf {
namespace {

const QColor kTransparent(255, 0, 255);
const QColor kInk(32, 32, 96);
const QColor kPaper(255, 255, 255);
const QColor kAccent(0, 128, 0);

// A page with a folded corner and some lines of text.
void DrawPage(QPainter& p) {
    p.setPen(kInk);
    p.setBrush(kPaper);
    p.drawPolygon(QPolygon({{3, 1}, {10, 1}, {13, 4}, {13, 14}, {3, 14}}));
    p.drawLine(10, 1, 10, 4);
    p.drawLine(10, 4, 13, 4);
    p.setPen(QColor(128, 128, 160));
    for (int y = 6; y <= 12; y += 2) p.drawLine(5, y, 11, y);
}

void DrawArrow(QPainter& p, int x1, int y, int x2) {
    p.setPen(QPen(kAccent, 2));
    p.drawLine(x1, y, x2, y);
    const int d = x2 > x1 ? -3 : 3;
    p.drawLine(x2, y, x2 + d, y - 3);
    p.drawLine(x2, y, x2 + d, y + 3);
}

QPixmap DrawImage(int index) {
    QPixmap image(16, 16);
    image.fill(kTransparent);
    QPainter p(&image);
    switch (index) {
        case 0:  // replace: one text becomes another
            p.setPen(kInk);
            p.drawText(QRect(0, 0, 8, 9), Qt::AlignCenter, QStringLiteral("a"));
            p.drawText(QRect(8, 7, 8, 9), Qt::AlignCenter, QStringLiteral("b"));
            DrawArrow(p, 2, 12, 7);
            break;
        case 1:  // at the start of every line
        case 2:  // at the end of every line
            p.setPen(kInk);
            for (int y = 3; y <= 13; y += 5) p.drawLine(index == 1 ? 6 : 1, y, index == 1 ? 15 : 10, y);
            p.setPen(QPen(kAccent, 2));
            for (int y = 3; y <= 13; y += 5) p.drawPoint(index == 1 ? 2 : 13, y);
            break;
        case 3:  // at the start of the file
        case 4:  // at the end of the file
            DrawPage(p);
            p.setPen(Qt::NoPen);
            p.setBrush(kAccent);
            p.drawRect(QRect(4, index == 3 ? 2 : 12, 8, 3));
            break;
        default:
            DrawPage(p);
            break;
    }
    p.end();
    image.setMask(image.createMaskFromColor(kTransparent));
    return image;
}

}  // namespace

const std::array<QIcon, 6>& KindImages() {
    static const std::array<QIcon, 6> images = [] {
        std::array<QIcon, 6> made;
        for (int i = 0; i < 6; ++i) made[static_cast<std::size_t>(i)] = QIcon(DrawImage(i));
        return made;
    }();
    return images;
}

}  // namespace qf
