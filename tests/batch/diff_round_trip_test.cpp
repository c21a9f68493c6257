// The dry run's diff applies: git apply and patch -p1, run in a copy of the searched
// folder, give the very bytes that the real run writes, whatever the names hold.

#include <gtest/gtest.h>

#include <map>

#include "tests/batch/batch_process.h"
#include "tests/batch/diff_corpus.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

class DiffRoundTripTest : public ::testing::Test {
protected:
    test::CScopedUserFolders folders;
    test::CTempFolder temp;
};

TEST_F(DiffRoundTripTest, GitApplyAndPatchGiveTheRunsBytes) {
    ASSERT_TRUE(test::HaveGitAndPatch())
        << "git and patch are needed (scripts/install-deps.sh installs them)";
    const auto Args = [](std::vector<std::string> head) {
        head.insert(head.end(), test::kDiffCorpusEdits.begin(), test::kDiffCorpusEdits.end());
        return head;
    };

    test::BuildDiffCorpus(temp / "dry/");
    const auto dry = test::RunBatchTool(Args({"-q", "-n", "--diff", "-f", temp / "dry", "-s",
                                              "-t", "*.txt"}));
    ASSERT_EQ(dry.nExitStatus, 0) << dry.err;
    // The diff alone, without the summary line after it.
    const std::string diff = dry.out.substr(0, dry.out.rfind('\n', dry.out.size() - 2) + 1);
    test::WriteFile(temp / "changes.diff", diff);

    test::BuildDiffCorpus(temp / "real/");
    const auto real = test::RunBatchTool(Args({"-q", "-f", temp / "real", "-s", "-t", "*.txt"}));
    ASSERT_EQ(real.nExitStatus, 0) << real.err;
    const auto expected = test::FileBytes(temp / "real/");
    EXPECT_EQ(expected.at("sub dir/deep.txt"), "x\nNEW\n");
    EXPECT_EQ(expected.at("empty result.txt"), "");

    test::BuildDiffCorpus(temp / "git/");
    EXPECT_EQ(test::RunIn(temp / "git/", "git apply '" + temp / "changes.diff'"), 0) << diff;
    EXPECT_EQ(test::FileBytes(temp / "git/"), expected);

    test::BuildDiffCorpus(temp / "patch/");
    EXPECT_EQ(test::RunIn(temp / "patch/", "patch -p1 -s -i '" + temp / "changes.diff'"), 0) << diff;
    EXPECT_EQ(test::FileBytes(temp / "patch/"), expected);
}

// A file reached by several gathered paths (a link beside it, a linked folder above
// it) is diffed once, under the path that passes through no link: git refuses a patch
// that names a path beyond a symbolic link, and patch would write through it.
TEST_F(DiffRoundTripTest, LinkedPathsOfOneFileApplyAsTheRealRun) {
    ASSERT_TRUE(test::HaveGitAndPatch())
        << "git and patch are needed (scripts/install-deps.sh installs them)";
    const std::vector<std::string> edits = {"-q", "-s", "-t", "*", "--line-breaks", "file",
                                            "--line-start", "# "};
    const auto Args = [&](std::vector<std::string> head) {
        head.insert(head.end(), edits.begin(), edits.end());
        return head;
    };

    test::BuildLinkTree(temp / "dry/");
    // Named from the test's folder, so that the searched folder's path holds no link
    // even where the temporary folder lies below one.
    const auto dry = test::RunBatchTool(Args({"-n", "--diff", "-f", "dry"}), {}, temp.path());
    ASSERT_EQ(dry.nExitStatus, 0) << dry.err;
    EXPECT_EQ(dry.out, "--- a/real/README\n+++ b/real/README\n@@ -1,2 +1,2 @@\n-one\n-two\n"
                       "+# one\n+# two\n1 change would be made in 4 files\n");
    const std::string diff = dry.out.substr(0, dry.out.rfind('\n', dry.out.size() - 2) + 1);
    test::WriteFile(temp / "changes.diff", diff);

    test::BuildLinkTree(temp / "real/");
    const auto real = test::RunBatchTool(Args({"-f", "real"}), {}, temp.path());
    ASSERT_EQ(real.nExitStatus, 0) << real.err;
    const auto expected = test::FileBytes(temp / "real/");
    EXPECT_EQ(expected, (std::map<std::string, std::string>{{"real/README", "# one\n# two\n"}}));

    test::BuildLinkTree(temp / "git/");
    EXPECT_EQ(test::RunIn(temp / "git/", "git apply '" + temp / "changes.diff'"), 0) << diff;
    EXPECT_EQ(test::FileBytes(temp / "git/"), expected);
    EXPECT_EQ(test::TreeLinks(temp / "git/"), test::TreeLinks(temp / "real/"));

    test::BuildLinkTree(temp / "patch/");
    EXPECT_EQ(test::RunIn(temp / "patch/", "patch -p1 -s -i '" + temp / "changes.diff'"), 0) << diff;
    EXPECT_EQ(test::FileBytes(temp / "patch/"), expected);
    EXPECT_EQ(test::TreeLinks(temp / "patch/"), test::TreeLinks(temp / "real/"));
}

// Listed files are named as given, so the diff applies from where they were given.
TEST_F(DiffRoundTripTest, ListedFilesAreNamedAsGiven) {
    test::MakeFolder(temp / "work");
    test::WriteFile(temp / "work/a b.txt", "old\n");
    const auto dry = test::RunBatchTool({"-n", "--diff", "-q", "--replace", "old", "new",
                                         "work/a b.txt"}, {}, temp.path());
    EXPECT_EQ(dry.out, "--- a/work/a b.txt\t\n+++ b/work/a b.txt\t\n@@ -1 +1 @@\n-old\n+new\n"
                       "1 change would be made in 1 file\n");
}

}  // namespace
}  // namespace qf
