#include "app/splash_dlg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>

#include "app/shell_dialog_ids.h"
#include "app/shell_dialog_templates.h"
#include "app/splash_picture.h"

namespace qf {
namespace {

constexpr int kSplashFontPoints = 8;
constexpr int kFrameWidth = 2;

}  // namespace

CSplashDlg::CSplashDlg(QWidget* parent) : QDialog(parent) { BuildWindow(); }

void CSplashDlg::BuildWindow() {
    QFont font = DialogFont();
    font.setPointSize(kSplashFontPoints);
    BuildDialog(this, SplashDialogTemplate(), font);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);

    // The picture at its own size in a raised frame that fills the window. The
    // template's dialog units were made for a font that is rarely at hand, so the
    // window takes the picture's size rather than the units'.
    auto* picture = Control<QLabel>(this, IDB_SPLASH);
    picture->setPixmap(SplashPicture());
    picture->setAlignment(Qt::AlignCenter);
    picture->setFrameStyle(QFrame::Panel | QFrame::Raised);
    picture->setLineWidth(kFrameWidth);
    setFixedSize(QSize(kSplashWidth, kSplashHeight) + QSize(2, 2) * kFrameWidth);
    picture->setGeometry(rect());
}

void CSplashDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            event->accept();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

std::unique_ptr<QWidget> ShowSplash() {
    auto splash = std::make_unique<CSplashDlg>();
    splash->show();
    // The main dialog keeps the thread busy until the splash goes: paint it now.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    splash->repaint();
    return splash;
}

}  // namespace qf
