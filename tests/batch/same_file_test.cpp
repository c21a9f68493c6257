// A file that the list names more than once (the same path again, a hard or symbolic
// link, a path through a linked folder) is edited once, under its primary path: the
// first path that reaches it without a symbolic link, else the first. Every other
// entry is reported "Same file as PATH"; it is no change and no failure.

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/batch/batch_process.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

namespace fs = std::filesystem;
using test::RunBatchTool;

// The edit of every case: a mark before each line, lines keeping their own ends.
const std::vector<std::string> kMarkLines = {"-q", "--report", "--line-breaks", "file",
                                             "--line-start", "# "};

class SameFileTest : public ::testing::Test {
protected:
    std::vector<std::string> Args(std::vector<std::string> more) const {
        std::vector<std::string> args = kMarkLines;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }

    test::CScopedUserFolders folders;
    test::CTempFolder temp;
};

struct ListedCase {
    const char* name;
    // Makes the files in the folder (the tool's working folder); returns the list,
    // names relative to that folder.
    std::vector<std::string> (*make)(const std::string& dir);
    const char* report;  // the tool's standard output
};

const ListedCase kListedCases[] = {
    {"the same path twice",
     [](const std::string& dir) {
         test::WriteFile(dir + "a.txt", "one\n");
         return std::vector<std::string>{"a.txt", "a.txt"};
     },
     "Updated\ta.txt\nSame file as a.txt\ta.txt\n1 change made in 2 files\n"},
    {"a hard link pair",
     [](const std::string& dir) {
         test::WriteFile(dir + "a.txt", "one\n");
         fs::create_hard_link(dir + "a.txt", dir + "b.txt");
         return std::vector<std::string>{"a.txt", "b.txt", "a.txt"};
     },
     "Updated\ta.txt\nSame file as a.txt\tb.txt\nSame file as a.txt\ta.txt\n"
     "1 change made in 3 files\n"},
    {"the same path twice among others",
     [](const std::string& dir) {
         test::WriteFile(dir + "a.txt", "one\n");
         test::WriteFile(dir + "c.txt", "one\n");
         return std::vector<std::string>{"c.txt", "a.txt", "c.txt", "a.txt"};
     },
     "Updated\tc.txt\nUpdated\ta.txt\nSame file as c.txt\tc.txt\nSame file as a.txt\ta.txt\n"
     "2 changes made in 4 files\n"},
#ifndef _WIN32
    // Symbolic links need a right on Windows that tests do not have.
    {"a symbolic link listed before its file",
     [](const std::string& dir) {
         test::WriteFile(dir + "a.txt", "one\n");
         fs::create_symlink("a.txt", dir + "link.txt");
         return std::vector<std::string>{"link.txt", "a.txt"};
     },
     "Same file as a.txt\tlink.txt\nUpdated\ta.txt\n1 change made in 2 files\n"},
    {"only symbolic links: the first",
     [](const std::string& dir) {
         test::WriteFile(dir + "a.txt", "one\n");
         fs::create_symlink("a.txt", dir + "l1.txt");
         fs::create_symlink("a.txt", dir + "l2.txt");
         return std::vector<std::string>{"l2.txt", "l1.txt"};
     },
     "Updated\tl2.txt\nSame file as l2.txt\tl1.txt\n1 change made in 2 files\n"},
    {"a path through a folder link before the real one",
     [](const std::string& dir) {
         test::MakeFolder(dir + "real");
         test::WriteFile(dir + "real/a.txt", "one\n");
         fs::create_directory_symlink("real", dir + "alias");
         return std::vector<std::string>{"alias/a.txt", "./real//a.txt"};
     },
     "Same file as ./real//a.txt\talias/a.txt\nUpdated\t./real//a.txt\n1 change made in 2 files\n"},
#endif
};

// Named one by one (with --files-from and as arguments): the file is edited once,
// the report names the path it was edited under, the exit status is 0.
TEST_F(SameFileTest, ListedFilesAreEditedOnce) {
    int n = 0;
    for (const ListedCase& c : kListedCases) {
        SCOPED_TRACE(c.name);
        for (const bool fromList : {true, false}) {
            SCOPED_TRACE(fromList ? "--files-from" : "arguments");
            const std::string dir = temp / ("case" + std::to_string(n++) + "/");
            test::MakeFolder(dir);
            const std::vector<std::string> names = c.make(dir);
            std::string list;
            std::vector<std::string> args;
            if (fromList) {
                for (const std::string& name : names) list += name + '\n';
                args = Args({"--files-from", "-"});
            } else {
                args = Args({"--"});
                args.insert(args.end(), names.begin(), names.end());
            }
            const auto result = RunBatchTool(args, list, dir);
            EXPECT_EQ(result.out, c.report);
            EXPECT_EQ(result.err, "");
            EXPECT_EQ(result.nExitStatus, 0);
            for (const auto& [path, state] : test::TreeState(dir)) {
                if (state.IsFile()) {
                    EXPECT_EQ(state.bytes, "# one\n") << path;
                }
            }
        }
    }
}

// A missing file listed twice is not one file: each entry says it is not found.
TEST_F(SameFileTest, MissingFileListedTwiceIsNotTheSameFile) {
    const auto result = RunBatchTool(Args({"--", "gone.txt", "gone.txt"}), {}, temp.path());
    EXPECT_EQ(result.out, "Not found\tgone.txt\nNot found\tgone.txt\n0 changes made in 2 files\n");
    EXPECT_EQ(result.nExitStatus, 1);
}

#ifndef _WIN32
// top/real/README, top/real/FAQ -> README, top/alias -> real: four gathered paths of
// one file, which real/README alone reaches without a link.
TEST_F(SameFileTest, GatheredLinkTreeIsEditedOnceUnderItsRealPath) {
    test::MakeFolder(temp / "top");
    test::MakeFolder(temp / "top/real");
    test::WriteFile(temp / "top/real/README", "one\n");
    fs::create_symlink("README", temp / "top/real/FAQ");
    fs::create_directory_symlink("real", temp / "top/alias");
    // The tool names gathered files from the searched folder's absolute path.
    const std::string top = fs::canonical(temp / "top").generic_string() + "/";

    for (const bool dry : {true, false}) {
        SCOPED_TRACE(dry ? "dry run" : "real run");
        std::vector<std::string> args = Args({"-f", "top", "-s", "-t", "*"});
        if (dry) args.insert(args.end(), {"-n", "--diff"});
        const auto result = RunBatchTool(args, {}, temp.path());
        const std::string same = "Same file as " + top + "real/README\t";
        EXPECT_EQ(result.out, same + top + "alias/FAQ\n" + same + top + "alias/README\n" + same +
                                  top + "real/FAQ\n" + (dry ? "Would update\t" : "Updated\t") + top +
                                  "real/README\n" +
                                  (dry ? "--- a/real/README\n+++ b/real/README\n@@ -1 +1 @@\n"
                                         "-one\n+# one\n"
                                       : "") +
                                  (dry ? "1 change would be made in 4 files\n" : "1 change made in 4 files\n"));
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.nExitStatus, 0);
        EXPECT_EQ(test::ReadFile(temp / "top/real/README"), dry ? "one\n" : "# one\n");
    }
    EXPECT_EQ(fs::read_symlink(temp / "top/real/FAQ"), "README");
    EXPECT_EQ(fs::read_symlink(temp / "top/alias"), "real");
}
#endif

}  // namespace
}  // namespace qf
