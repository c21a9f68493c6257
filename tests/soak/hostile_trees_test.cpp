// The gather job on hostile trees: each ends, lists exactly what it should, and stops
// at a cancel without another request to the window.

#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/soak/hostile_trees.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

class HostileTree : public ::testing::TestWithParam<test::CHostileTree> {};

TEST_P(HostileTree, GatherEndsAndListsWhatItShould) {
    test::CTempFolder root;
    std::vector<std::string> expected = GetParam().build(root.path());
    const test::CGatherRun run = test::RunGather(root.path());
    if (GetParam().cleanUp) GetParam().cleanUp(root.path());
    EXPECT_THAT(run.files, ::testing::UnorderedElementsAreArray(expected));
}

// A cancel during the last file may meet a job that is already ending normally, so it
// comes at the first file of trees that hold more.
TEST_P(HostileTree, CancelStopsTheJobAtOnce) {
    test::CTempFolder root;
    GetParam().build(root.path());
    const test::CGatherRun run = test::RunGather(root.path(), 1);
    if (GetParam().cleanUp) GetParam().cleanUp(root.path());
    EXPECT_EQ(run.files.size(), 1u);
    EXPECT_FALSE(run.bRequestsAfterCancel);
    RecordProperty("cancel_microseconds", static_cast<int>(run.dCancelSeconds * 1e6));
}

INSTANTIATE_TEST_SUITE_P(Trees, HostileTree, ::testing::ValuesIn(test::HostileTrees()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WideFolder, ThousandsOfFilesInOneFolderAreAllListedAndCancelStopsHalfWay) {
    test::CTempFolder root;
    const std::vector<std::string> expected = test::MakeWideFolder(root.path(), 5000);
    EXPECT_THAT(test::RunGather(root.path()).files, ::testing::UnorderedElementsAreArray(expected));
    const test::CGatherRun cancelled = test::RunGather(root.path(), 2500);
    EXPECT_EQ(cancelled.files.size(), 2500u);
    EXPECT_FALSE(cancelled.bRequestsAfterCancel);
}

}  // namespace
}  // namespace qf
