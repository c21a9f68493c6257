/*
 * Checks how paths are joined, split and made absolute, and where the per-user folders are. Folder
 * results end in "/", apart from those of ParentFolder, so a file name can be appended directly.
 * The working folder and the environment belong to the whole process, which makes the order of
 * calls matter in the tests that change them.
 */
#include "platform/paths.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace qf {
namespace {

TEST(Paths, JoinParentAndLastComponent) {
    EXPECT_EQ(JoinPath("/", "a"), "/a");
    EXPECT_EQ(JoinPath("/x/", "a"), "/x/a");
    EXPECT_EQ(JoinPath("/x", "/a"), "/x/a");
    EXPECT_EQ(ParentFolder("/x/a.txt"), "/x");
    EXPECT_EQ(ParentFolder("/a.txt"), "/");
    EXPECT_EQ(ParentFolder("a.txt"), "");
    EXPECT_EQ(LastComponent("/x/a.txt"), "a.txt");
}

TEST(Paths, AbsoluteFolderNormalises) {
    // An empty text means the root and not the working folder, unlike the relative "sub" further
    // down.
    EXPECT_EQ(AbsoluteFolder(""), "/");
    EXPECT_EQ(AbsoluteFolder("/"), "/");
    EXPECT_EQ(AbsoluteFolder("/usr//lib/"), "/usr/lib/");
    EXPECT_EQ(AbsoluteFolder("/usr/./lib/../share"), "/usr/share/");
    EXPECT_EQ(AbsoluteFolder("/.."), "/");
    EXPECT_TRUE(IsAbsolutePath("/usr"));
    EXPECT_FALSE(IsAbsolutePath("usr/lib"));
    EXPECT_FALSE(IsAbsolutePath("C:/data"));
    EXPECT_EQ(RootLength("/usr"), 1u);
    EXPECT_EQ(RootLength("usr"), 0u);
    EXPECT_EQ(FolderRoots(), std::vector<std::string>{"/"});
    EXPECT_FALSE(IsAbsolutePath(""));

    test::CTempFolder temp;
    char* old = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(temp.path().c_str()), 0);
    // Asked of the system instead of taken from temp.path(), since getcwd gives the path with
    // links resolved. It allocates the text, hence the free calls below.
    char* here = getcwd(nullptr, 0);
    EXPECT_EQ(AbsoluteFolder("sub"), std::string(here) + "/sub/");
    // Goes back before the test ends, as later tests share the working folder.
    ASSERT_EQ(chdir(old), 0);
    free(here);
    free(old);
}

TEST(Paths, UserFoldersFollowXdgVariables) {
    test::CScopedUserFolders folders;
    EXPECT_EQ(ConfigFolder(), folders.ConfigHome() + "/quillforge/");
    EXPECT_EQ(StateFolder(), folders.StateHome() + "/quillforge/");
    unsetenv("XDG_STATE_HOME");
    const std::string home = getenv("HOME");
    EXPECT_EQ(StateFolder(), home + "/.local/state/quillforge/");
}

TEST(Paths, ExistingPathAndEnsureFolder) {
    test::CTempFolder temp;
    EXPECT_EQ(ExistingPath(temp.path()), temp.path());
    EXPECT_EQ(ExistingPath(temp / "missing"), "");
    EXPECT_TRUE(EnsureFolder(temp / "a/b/c/"));
    EXPECT_TRUE(S_ISDIR(test::StatOf(temp / "a/b/c").st_mode));
    test::WriteFile(temp / "file", "x");
    EXPECT_FALSE(EnsureFolder(temp / "file"));
}

}  // namespace
}  // namespace qf
