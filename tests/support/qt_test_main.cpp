// Runs a test suite inside a QApplication on the offscreen platform, so that no test
// needs a display and none ever waits on a window. A test program started again as a
// child runs the child's work instead.

#include <QApplication>

#include <cstdlib>

#include <gtest/gtest.h>

#include "tests/support/killed_child.h"

int main(int argc, char** argv) {
    qf::test::RunChildWorkIfAsked(argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
