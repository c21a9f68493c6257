/*
 * Makes the tree's drive and folder icons from 16 by 16 pictures, taking each from the icon theme
 * or painting it when the theme has none. Each picture is chosen by itself, so a themed closed
 * folder may be paired with a painted open one. Pixmaps need a running GUI application, so
 * LoadFolderIcons must be called after it is created.
 */
#include "folders/folder_icons.h"

#include <QPainter>
#include <QPixmap>
#include <QPolygonF>

namespace qf {
namespace {

constexpr int kSize = 16;

QPixmap Blank() {
    QPixmap picture(kSize, kSize);
    // A new pixmap's content is undefined, so without the fill stray pixels could surround the
    // drawing.
    picture.fill(Qt::transparent);
    return picture;
}

QPixmap DrawFolder(bool open) {
    QPixmap picture = Blank();
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(150, 110, 20), 1));
    p.setBrush(QColor(230, 185, 70));
    // Corners lie on half pixels so that the 1-pixel pen fills whole ones: an upright edge at 1.5
    // covers 1 to 2.
    p.drawPolygon(QPolygonF({{1.5, 3.5}, {6.5, 3.5}, {8, 5}, {14.5, 5}, {14.5, 13.5}, {1.5, 13.5}}));
    p.setBrush(QColor(250, 215, 110));
    if (open)  // the front flap tilted forward
        p.drawPolygon(QPolygonF({{3.5, 7.5}, {15.5, 7.5}, {13.5, 13.5}, {1.5, 13.5}}));
    else
        p.drawRect(QRectF(1.5, 6.5, 13, 7));
    return picture;
}

QPixmap DrawDrive() {
    QPixmap picture = Blank();
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(80, 80, 90), 1));
    p.setBrush(QColor(200, 200, 210));
    p.drawRoundedRect(QRectF(1.5, 5.5, 13, 6), 1.5, 1.5);
    // An outline would cover most of a light only 2 pixels wide.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 180, 60));
    p.drawEllipse(QRectF(11, 8, 2, 2));
    return picture;
}

QPixmap ThemePicture(const char* name, const QPixmap& drawn) {
    const QIcon themed = QIcon::fromTheme(QString::fromLatin1(name));
    if (themed.isNull()) return drawn;
    const QPixmap picture = themed.pixmap(kSize, kSize);
    // A theme icon can exist and still yield no picture, so this second test is needed too.
    return picture.isNull() ? drawn : picture;
}

QIcon ClosedAndOpen(const QPixmap& closed, const QPixmap& open) {
    QIcon icon;
    icon.addPixmap(closed, QIcon::Normal);
    icon.addPixmap(closed, QIcon::Active);
    // The tree view asks for the Selected mode on the selected row. Without this picture Qt would
    // derive one from the closed picture.
    icon.addPixmap(open, QIcon::Selected);
    return icon;
}

}  // namespace

CFolderIcons LoadFolderIcons() {
    const QPixmap drive = ThemePicture("drive-harddisk", DrawDrive());
    return {ClosedAndOpen(drive, drive),
            ClosedAndOpen(ThemePicture("folder", DrawFolder(false)),
                          ThemePicture("folder-open", DrawFolder(true)))};
}

}  // namespace qf
