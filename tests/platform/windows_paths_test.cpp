// Paths as Windows gives them: drive letters, "\" between names, and the per-user
// folders from the environment.

#include <algorithm>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/paths.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

TEST(WindowsPaths, FoldersAreAbsoluteWithForwardSlashes) {
    const struct {
        const char* given;
        const char* expected;
    } cases[] = {
        {"C:\\data\\site", "C:/data/site/"},
        {"C:/data//site/./", "C:/data/site/"},
        {"C:\\data\\old\\..\\site\\", "C:/data/site/"},
        {"c:/", "c:/"},
        {"\\\\server\\share\\docs", "//server/share/docs/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(AbsoluteFolder(c.given), c.expected);
        EXPECT_TRUE(IsAbsolutePath(c.given));
        EXPECT_TRUE(IsAbsolutePath(c.expected));
    }
    for (const char* relative : {"data\\site", "C:data", "/data", ""})
        EXPECT_FALSE(IsAbsolutePath(relative)) << relative;
    EXPECT_EQ(JoinPath("C:/data/", "a.htm"), "C:/data/a.htm");
    EXPECT_EQ(LastComponent("C:/data/a.htm"), "a.htm");
}

// The folder tree's roots are the drives; a root is the start of an absolute path up to
// its first folder.
TEST(WindowsPaths, RootsAreTheDrives) {
    const std::vector<std::string> roots = FolderRoots();
    ASSERT_FALSE(roots.empty());
    EXPECT_NE(std::find(roots.begin(), roots.end(), "C:/"), roots.end());
    for (const std::string& root : roots) EXPECT_EQ(RootLength(root), root.size()) << root;

    const struct {
        const char* path;
        std::size_t length;
    } cases[] = {
        {"C:/", 3}, {"c:\\data", 3}, {"//server/share/docs", 15}, {"\\\\server\\share", 14},
        {"//server", 8}, {"data", 0}, {"/data", 0}, {"C:data", 0}, {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(RootLength(c.path), c.length) << c.path;
}

TEST(WindowsPaths, PerUserFoldersComeFromTheEnvironment) {
    const test::CScopedUserFolders folders;
    EXPECT_EQ(ConfigFolder(), folders.ConfigHome() + "/quillforge/");
    EXPECT_EQ(StateFolder(), folders.JournalFolder());
    ASSERT_TRUE(EnsureFolder(StateFolder() + "deep/er/"));
    EXPECT_EQ(ExistingPath(StateFolder() + "deep/er"), StateFolder() + "deep/er");
    EXPECT_EQ(ExistingPath(StateFolder() + "missing"), "");
    EXPECT_NE(OwnProgramPath().find("platform_tests.exe"), std::string::npos);
}

}  // namespace
}  // namespace qf
