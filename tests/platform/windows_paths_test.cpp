// Paths as Windows gives them: drive letters, "\" between names, and the per-user
// folders from the environment.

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
