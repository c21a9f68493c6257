/*
 * Paints the splash card in code, from back to front: the gradient, the faint lines, the icon and
 * last the texts, because each layer covers the one before. A QPixmap needs a running
 * QApplication, so the picture can only be made after that exists.
 */
#include "app/splash_picture.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>

#include "ui/app_icon.h"

namespace qf {
namespace {

// Leaves its font and pen set on the painter, which is why each call passes size, weight and
// colour again.
void DrawText(QPainter& p, const QRect& box, const QString& text, int pointSize, bool bold,
              const QColor& colour) {
    QFont font = p.font();
    font.setPointSize(pointSize);
    font.setBold(bold);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, text);
}

}  // namespace

QPixmap SplashPicture() {
    QPixmap picture(kSplashWidth, kSplashHeight);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    QLinearGradient sky(0, 0, 0, kSplashHeight);
    sky.setColorAt(0, QColor(24, 58, 74));
    sky.setColorAt(1, QColor(14, 96, 92));
    // A new pixmap's content is undefined, so this fill has to cover the whole card.
    p.fillRect(picture.rect(), sky);
    // Lines of text fanning out behind the icon: one change, many files.
    p.setPen(QPen(QColor(255, 255, 255, 28), 6, Qt::SolidLine, Qt::RoundCap));
    // The nine lines lie at heights 30, 52 and so on to 206; their right ends repeat 380, 340,
    // 300.
    for (int row = 0; row < 9; ++row) p.drawLine(150, 30 + row * 22, 380 - (row % 3) * 40, 30 + row * 22);

    p.drawPixmap(QRect(28, 52, 96, 96), AppIcon().pixmap(96, 96));
    DrawText(p, QRect(140, 56, 250, 50), QStringLiteral("Quillforge"), 30, true, Qt::white);
    DrawText(p, QRect(142, 106, 250, 24), QStringLiteral("Version " QF_VERSION), 12, false, QColor(200, 235, 225));
    DrawText(p, QRect(142, 130, 250, 20), QStringLiteral("The same change in many files at once"), 9, false,
             QColor(200, 235, 225));
    DrawText(p, QRect(28, 206, 350, 20), QStringLiteral("Copyright \u00a9 Tidewright. All rights reserved."), 8,
             false, QColor(170, 200, 195));
    return picture;
}

}  // namespace qf
