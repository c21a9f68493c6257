// The batch tool on the forms that file lists, wildcards and paths take on the system it
// runs on: a list with a byte-order mark or in UTF-16 is read on every system; a CR
// before each LF, wildcards the shell left alone and "\" between names count on Windows
// only, where cmd and its tools write them. On Linux those are a name's own bytes.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/paths.h"
#include "platform/program_arguments.h"
#include "tests/batch/batch_process.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

class SystemListsTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::WriteFile(temp / "c1.txt", "x colour\n");
        test::WriteFile(temp / "c2.txt", "x colour\n");
    }
    test::CBatchResult Run(const std::vector<std::string>& args) {
        std::vector<std::string> all = {"--line-breaks", "file"};
        all.insert(all.end(), args.begin(), args.end());
        return test::RunBatchTool(all, {}, temp.path());
    }

    test::CScopedUserFolders folders;
    test::CTempFolder temp;
};

constexpr const char* kBothWouldUpdate =
    "Would update\tc1.txt\nWould update\tc2.txt\n2 changes would be made in 2 files\n";

TEST_F(SystemListsTest, FilesFromReadsMarkedAndUtf16Lists) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::string le("\xFF\xFE" "c\0" "1\0" ".\0" "t\0" "x\0" "t\0" "\n\0"
                         "c\0" "2\0" ".\0" "t\0" "x\0" "t\0" "\n\0", 30);
    const std::string be("\xFE\xFF" "\0c" "\0" "1" "\0." "\0t" "\0x" "\0t" "\0\n"
                         "\0c" "\0" "2" "\0." "\0t" "\0x" "\0t" "\0\n", 30);
    const Case cases[] = {
        {"UTF-8 byte-order mark", "\xEF\xBB\xBF" "c1.txt\nc2.txt\n"},
        {"UTF-16 little-endian", le},
        {"UTF-16 big-endian", be},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteFile(temp / "list", c.bytes);
        const auto result = Run({"--dry-run", "--report", "--files-from", "list", "--replace", "colour", "color"});
        EXPECT_EQ(result.out, kBothWouldUpdate);
        EXPECT_EQ(result.nExitStatus, 0);
    }
}

// A list written with CR LF (dir /b > list on Windows): the CR is no part of the name on
// Windows; on Linux it is, and such a name is not found.
TEST_F(SystemListsTest, CrBeforeLfCountsOnWindowsOnly) {
    test::WriteFile(temp / "list", "c1.txt\r\nc2.txt\r\n");
    const auto result = Run({"--dry-run", "--report", "--files-from", "list", "--replace", "colour", "color"});
    if (LinesMayEndInCr()) {
        EXPECT_EQ(result.out, kBothWouldUpdate);
        EXPECT_EQ(result.nExitStatus, 0);
    } else {
        EXPECT_EQ(result.out, "Not found\tc1.txt\r\nNot found\tc2.txt\r\n0 changes would be made in 2 files\n");
        EXPECT_EQ(result.nExitStatus, 1);
    }
}

// "*.txt" as cmd passes it: the program expands it on Windows, sorted by name and
// without folders; on Linux the shell would have, so it is a name like any other.
TEST_F(SystemListsTest, WildcardArgumentsExpandWhereNoShellDid) {
    test::MakeFolder(temp / "d.txt");
    const auto matched = Run({"--dry-run", "--report", "--replace", "colour", "color", "--", "*.txt"});
    const auto unmatched = Run({"--dry-run", "--replace", "colour", "color", "--", "*.none"});
    if (ShellExpandsWildcards()) {
        EXPECT_EQ(matched.out, "Not found\t*.txt\n0 changes would be made in 1 file\n");
        EXPECT_EQ(unmatched.nExitStatus, 1);
    } else {
        EXPECT_EQ(matched.out, kBothWouldUpdate);
        EXPECT_EQ(matched.nExitStatus, 0);
        EXPECT_EQ(unmatched.out, "");
        EXPECT_EQ(unmatched.err, "quillforge-batch: no file matches *.none\n");
        EXPECT_EQ(unmatched.nExitStatus, 1);
    }
}

// A name given with "\" between folders: git takes "/" there on Windows; on Linux the
// backslash is part of the name, quoted as git quotes it.
TEST_F(SystemListsTest, DiffNamesUseTheSystemsSeparators) {
    const std::string given = "sub\\x.txt";
    if (BackslashSeparates()) test::MakeFolder(temp / "sub");
    test::WriteFile(temp / given, "colour\n");  // sub/x.txt on Windows
    const auto result = Run({"--dry-run", "--diff", "--color=never", "--replace", "colour", "color", "--", given});
    const std::string names = BackslashSeparates() ? "--- a/sub/x.txt\n+++ b/sub/x.txt\n"
                                                   : "--- \"a/sub\\\\x.txt\"\n+++ \"b/sub\\\\x.txt\"\n";
    EXPECT_EQ(result.out, names + "@@ -1 +1 @@\n-colour\n+color\n1 change would be made in 1 file\n");
}

}  // namespace
}  // namespace qf
