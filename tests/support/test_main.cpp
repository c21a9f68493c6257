// The main of the test programs: a test program started again as a child runs the
// child's work instead of the tests.

#include <gtest/gtest.h>

#include "tests/support/killed_child.h"

int main(int argc, char** argv) {
    qf::test::RunChildWorkIfAsked(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
