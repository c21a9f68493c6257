// The batch tool over a working copy: the version-control folders in it are left alone
// unless --include-vcs asks for them, while the working files are edited.

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include "tests/batch/batch_process.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

class BatchVersionControlTest : public ::testing::Test {
protected:
    // The regular files below 'root', by path relative to it, with their bytes.
    static std::map<std::string, std::string> Files(const std::string& root) {
        std::map<std::string, std::string> files;
        for (const auto& [name, state] : test::TreeState(root))
            if (state.IsFile()) files[name] = state.bytes;
        return files;
    }

    test::CScopedUserFolders folders;
    test::CTempFolder temp;
};

#ifndef _WIN32
// Runs git in 'folder' with none of the user's or the system's git configuration, and
// never taking a repository above the folder for its own. Its exit status.
int Git(const std::string& folder, const std::string& arguments) {
    const std::string line = "cd '" + folder + "' && GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1 "
                             "GIT_CEILING_DIRECTORIES='" + folder + "..' git " + arguments +
                             " >/dev/null 2>&1";
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A real repository on its branch "master": replacing "master" everywhere under it
// edits the working file and leaves every byte, mode and time under .git as it was,
// with nothing to say about its read-only objects; git still finds the repository
// sound and sees the working file changed.
TEST_F(BatchVersionControlTest, RunOverARepositoryLeavesItsGitFolderAlone) {
    const std::string repo = temp / "repo/";
    test::MakeFolder(repo);
    ASSERT_EQ(Git(repo, "init -q -b master"), 0) << "git is needed (scripts/install-deps.sh installs it)";
    test::WriteFile(repo + "notes.txt", "on master\n");
    ASSERT_EQ(Git(repo, "add notes.txt"), 0);
    ASSERT_EQ(Git(repo, "-c user.name=Tester -c user.email=tester@example.com commit -q -m "
                        "'first on master'"),
              0);
    const auto before = test::TreeState(repo + ".git/");
    const auto bytesBefore = Files(repo + ".git/");
    ASSERT_EQ(test::ReadFile(repo + ".git/HEAD"), "ref: refs/heads/master\n");
    ASSERT_TRUE(before.count("objects/info"));  // the store exists, objects and all

    const auto result = test::RunBatchTool(
        {"-q", "-s", "-t", "*", "--report", "--replace", "master", "main", "-f", repo});
    EXPECT_EQ(result.nExitStatus, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "Updated\t" + repo + "notes.txt\n1 change made in 1 file\n");
    EXPECT_EQ(test::ReadFile(repo + "notes.txt"), "on main\n");
    EXPECT_EQ(Files(repo + ".git/"), bytesBefore);
    EXPECT_TRUE(test::TreeState(repo + ".git/") == before);  // modes and times as well
    EXPECT_EQ(Git(repo, "fsck --no-progress"), 0);
    EXPECT_EQ(Git(repo, "diff --quiet"), 1);  // 1: the working file differs from the commit
}
#endif

// A small made-up working copy: which folders the run reaches, with and without
// --include-vcs, and with a version-control folder as the folder searched.
TEST_F(BatchVersionControlTest, IncludeVcsReachesTheVersionControlFolders) {
    struct Case {
        const char* name;
        std::vector<std::string> args;  // before the edit; "-f" is relative to the tree
        const char* summary;
        std::map<std::string, std::string> after;
    };
    const std::map<std::string, std::string> tree = {
        {"work.txt", "on master\n"},
        {".git/HEAD", "ref: refs/heads/master\n"},
        {".git/refs/heads/master", "0123\n"},
        {".hg/branch", "master\n"},
        {"sub/CVS/Tag", "Tmaster\n"},
        {"sub/page.txt", "master page\n"},
    };
    const Case cases[] = {
        {"skipped by default", {"-s", "-f", "."}, "2 changes made in 2 files\n",
         {{"work.txt", "on main\n"},
          {".git/HEAD", "ref: refs/heads/master\n"},
          {".git/refs/heads/master", "0123\n"},
          {".hg/branch", "master\n"},
          {"sub/CVS/Tag", "Tmaster\n"},
          {"sub/page.txt", "main page\n"}}},
        {"included on request", {"-s", "--include-vcs", "-f", "."},
         "5 changes made in 6 files\n",
         {{"work.txt", "on main\n"},
          {".git/HEAD", "ref: refs/heads/main\n"},
          {".git/refs/heads/master", "0123\n"},
          {".hg/branch", "main\n"},
          {"sub/CVS/Tag", "Tmain\n"},
          {"sub/page.txt", "main page\n"}}},
        {"a pattern reaching in is skipped", {"-t", "*.txt; .git/HEAD; sub/CVS/*", "-f", "."},
         "1 change made in 1 file\n",
         {{"work.txt", "on main\n"},
          {".git/HEAD", "ref: refs/heads/master\n"},
          {".git/refs/heads/master", "0123\n"},
          {".hg/branch", "master\n"},
          {"sub/CVS/Tag", "Tmaster\n"},
          {"sub/page.txt", "master page\n"}}},
        {"the searched folder itself", {"-s", "-f", ".git"}, "1 change made in 2 files\n",
         {{"work.txt", "on master\n"},
          {".git/HEAD", "ref: refs/heads/main\n"},
          {".git/refs/heads/master", "0123\n"},
          {".hg/branch", "master\n"},
          {"sub/CVS/Tag", "Tmaster\n"},
          {"sub/page.txt", "master page\n"}}},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string root = temp / ("copy" + std::to_string(run++) + "/");
        for (const char* folder : {"", ".git", ".git/refs", ".git/refs/heads", ".hg", "sub", "sub/CVS"})
            test::MakeFolder(root + folder);
        for (const auto& [name, bytes] : tree) test::WriteFile(root + name, bytes);

        std::vector<std::string> args = {"-q", "-t", "*"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"--replace", "master", "main"});
        const auto result = test::RunBatchTool(args, {}, root);
        EXPECT_EQ(result.nExitStatus, 0) << result.err;
        EXPECT_EQ(result.out, c.summary);
        EXPECT_EQ(Files(root), c.after);
    }
}

}  // namespace
}  // namespace qf
