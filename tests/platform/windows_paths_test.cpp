// Paths as Windows gives them: drive letters, "\" between names, and the per-user
// folders from the environment.

#include <algorithm>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/journal_file.h"
#include "platform/paths.h"
#include "platform/win32/wide_path.h"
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

// A profile folder named outside the ANSI code page (Greek, CJK, an emoji) holds the
// journal like any other: its name reaches the program whole, as UTF-8.
TEST(WindowsPaths, AProfileFolderMayHaveAnyName) {
    test::CTempFolder temp;
    const std::string profile = temp / "\xCE\x95\xCE\xBB\xCE\xAD\xCE\xBD\xCE\xB7 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80";
    wchar_t old[32768];
    const DWORD oldLength = GetEnvironmentVariableW(L"LOCALAPPDATA", old, 32768);
    ASSERT_TRUE(SetEnvironmentVariableW(L"LOCALAPPDATA", Widen(profile).c_str()));

    const std::string state = StateFolder();
    EXPECT_EQ(state, profile + "/quillforge/");
    EXPECT_TRUE(EnsureFolder(state + "runs/"));
    CJournalFile ledger;
    EXPECT_EQ(ledger.CreateNew(state + "runs/run.ledger"), CJournalFile::Opened::Yes);
    const std::string_view parts[] = {"former bytes"};
    EXPECT_TRUE(ledger.WriteAt(0, parts));
    ledger.Close();
    EXPECT_EQ(test::ReadFile(state + "runs/run.ledger"), "former bytes");

    SetEnvironmentVariableW(L"LOCALAPPDATA", oldLength ? old : nullptr);
}

}  // namespace
}  // namespace qf
