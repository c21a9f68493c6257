// The dry run's diff applies: git apply and patch -p1, run in a copy of the searched
// folder, give the very bytes that the real run writes, whatever the names hold.

#include <cstdlib>
#include <map>

#include <gtest/gtest.h>

#include "tests/batch/batch_process.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

// Awkward names and contents, and what "--replace old NEW --replace 'drop me' ''" makes
// of them.
const std::vector<std::pair<std::string, std::string>> kCorpus = {
    {"with space.txt", "a old b\n"},
    {"tab\there.txt", "old\n"},
    {"caf\xe9 latin-1.txt", "old caf\xe9\n"},
    {"quote\"and\\backslash.txt", "old\n"},
    {"no final break.txt", "first\nold"},
    {"crlf.txt", "one\r\nold\r\nthree\r\n"},
    {"empty result.txt", "drop me"},
    {"sub dir/deep.txt", "x\nold\n"},
    {"unchanged.txt", "nothing\n"},
};

void BuildCorpus(const std::string& root) {
    test::MakeFolder(root);
    test::MakeFolder(root + "sub dir");
    for (const auto& [name, content] : kCorpus) test::WriteFile(root + name, content);
}

std::map<std::string, std::string> FileBytes(const std::string& root) {
    std::map<std::string, std::string> files;
    for (const auto& [path, state] : test::TreeState(root))
        if (S_ISREG(state.mode)) files[path] = state.bytes;
    return files;
}

int RunIn(const std::string& folder, const std::string& command) {
    // Git must not take a repository above the folder for its own.
    const std::string line = "cd '" + folder + "' && GIT_CEILING_DIRECTORIES='" + folder +
                             "..' " + command + " >/dev/null 2>&1";
    return std::system(line.c_str());
}

class DiffRoundTripTest : public ::testing::Test {
protected:
    test::CScopedUserFolders folders;
    test::CTempFolder temp;
};

TEST_F(DiffRoundTripTest, GitApplyAndPatchGiveTheRunsBytes) {
    ASSERT_EQ(std::system("command -v git >/dev/null && command -v patch >/dev/null"), 0)
        << "git and patch are needed (scripts/install-deps.sh installs them)";
    const std::vector<std::string> edits = {"--replace", "old", "NEW", "--replace", "drop me", ""};
    const auto Args = [&edits](std::vector<std::string> head) {
        head.insert(head.end(), edits.begin(), edits.end());
        return head;
    };

    BuildCorpus(temp / "dry/");
    const auto dry = test::RunBatchTool(Args({"-q", "-n", "--diff", "-f", temp / "dry", "-s",
                                              "-t", "*.txt"}));
    ASSERT_EQ(dry.nExitStatus, 0) << dry.err;
    // The diff alone, without the summary line after it.
    const std::string diff = dry.out.substr(0, dry.out.rfind('\n', dry.out.size() - 2) + 1);
    test::WriteFile(temp / "changes.diff", diff);

    BuildCorpus(temp / "real/");
    const auto real = test::RunBatchTool(Args({"-q", "-f", temp / "real", "-s", "-t", "*.txt"}));
    ASSERT_EQ(real.nExitStatus, 0) << real.err;
    const auto expected = FileBytes(temp / "real/");
    EXPECT_EQ(expected.at("sub dir/deep.txt"), "x\nNEW\n");
    EXPECT_EQ(expected.at("empty result.txt"), "");

    BuildCorpus(temp / "git/");
    EXPECT_EQ(RunIn(temp / "git/", "git apply '" + temp / "changes.diff'"), 0) << diff;
    EXPECT_EQ(FileBytes(temp / "git/"), expected);

    BuildCorpus(temp / "patch/");
    EXPECT_EQ(RunIn(temp / "patch/", "patch -p1 -s -i '" + temp / "changes.diff'"), 0) << diff;
    EXPECT_EQ(FileBytes(temp / "patch/"), expected);
}

// Listed files are named as given, so the diff applies from where they were given.
TEST_F(DiffRoundTripTest, ListedFilesAreNamedAsGiven) {
    test::MakeFolder(temp / "work");
    test::WriteFile(temp / "work/a b.txt", "old\n");
    const auto dry = test::RunBatchTool({"-n", "--diff", "-q", "--replace", "old", "new",
                                         "work/a b.txt"}, {}, temp.path());
    EXPECT_EQ(dry.out, "--- a/work/a b.txt\t\n+++ b/work/a b.txt\t\n@@ -1 +1 @@\n-old\n+new\n"
                       "1 change made in 1 file\n");
}

}  // namespace
}  // namespace qf
