/*
 * Shows the splash window once and checks its window flags, that the picture fills it at full
 * size, and that the keys which usually dismiss a dialog leave it open.
 */
#include "app/splash_dlg.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "app/shell_dialog_ids.h"
#include "app/splash_picture.h"
#include "ui/dialog_template.h"

namespace qf {
namespace {

TEST(Splash, AFramelessTopMostPictureThatEnterAndEscapeLeaveAlone) {
    std::unique_ptr<QWidget> splash = ShowSplash();
    ASSERT_TRUE(splash->isVisible());
    const Qt::WindowFlags flags = splash->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    // The window type is a value spread over several bits, so it is masked and compared whole:
    // testFlag(Qt::Tool) would also accept Qt::SplashScreen, which contains the same bits.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);  // no task-bar entry

    const QLabel* picture = Control<QLabel>(splash.get(), IDB_SPLASH);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->pixmap().size(), QSize(kSplashWidth, kSplashHeight));
    EXPECT_EQ(picture->geometry(), splash->rect());
    // A frame or margin on the label would make this smaller than the picture.
    EXPECT_EQ(picture->contentsRect().size(), QSize(kSplashWidth, kSplashHeight));
    // A screenshot for a person to look at; nothing is asserted about it.
    splash->grab().save(QStringLiteral(QF_SCREENSHOT_DIR "/splash.png"));

    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        QTest::keyClick(splash.get(), key);
        EXPECT_TRUE(splash->isVisible()) << key;
    }
}

}  // namespace
}  // namespace qf
