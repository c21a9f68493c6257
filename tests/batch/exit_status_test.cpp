// What the batch tool says on standard error, and the status it exits with, for every
// way a run can go wrong before or while editing: a folder that cannot be searched or
// was never given, and list entries that cannot be edited.

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <functional>

#include <gtest/gtest.h>

#include "settings/settings.h"
#include "tests/batch/batch_process.h"
#include "tests/support/file_facts.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

// One case: it builds what it needs in its own folder 'dir' (ending in "/") and
// returns the arguments; 'page.txt' in that folder holds "old\n" beforehand.
struct StderrCase {
    const char* name;
    // Called once, after page.txt is written and before the tool starts, so it may add files,
    // change mode bits or save settings first. The folders are made and the settings saved at that
    // point, not when the table is built.
    std::function<std::vector<std::string>(const std::string& dir)> setUp;
    // In these cases 0 means that nothing went wrong, 1 that a folder or a listed file could not
    // be used, and 2 that no folder or file was given at all.
    int status;
    // The expected standard error, "DIR" standing for the case's folder.
    std::string err;
    // "new\n" next to a status of 1 shows that a bad entry earlier in the list did not keep
    // page.txt from being edited.
    std::string pageAfter;  // the bytes of page.txt after the run
};

// Puts the real folder in place of each "DIR": with "/tmp/a/", "DIRmissing" becomes
// "/tmp/a/missing". Each search starts again from the beginning of the text, so 'dir' must not
// contain "DIR" itself or the loop would not end.
std::string WithFolder(std::string text, const std::string& dir) {
    for (std::size_t at; (at = text.find("DIR")) != std::string::npos;) text.replace(at, 3, dir);
    return text;
}

// The default edit for cases that search a folder; its filter matches page.txt, so a run that did
// search the folder would turn "old\n" into "new\n".
const std::vector<std::string> kEdit = {"-t", "*.txt", "--replace", "old", "new"};

// Puts 'head' before the edit. Cases that list their files pass {} as 'tail' and spell out the
// edit themselves, because the default tail brings a "-t" filter meant for a search.
std::vector<std::string> Args(std::vector<std::string> head, std::vector<std::string> tail = kEdit) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

class BatchStderrTest : public ::testing::Test {
protected:
    test::CScopedUserFolders folders;
    test::CTempFolder temp;
};

TEST_F(BatchStderrTest, ExitStatusAndOneLinePerProblem) {
    // Shared by the cases that have no saved folder to offer as a hint; the "saved folder" case
    // expects a longer text that names one.
    const std::string noFolder =
        "quillforge-batch: no folder to search: name one with '-f FOLDER', or give the files as "
        "arguments or with '--files-from' (see 'quillforge-batch --help')\n";
    const StderrCase cases[] = {
        {"missing folder",
         [](const std::string& dir) { return Args({"-q", "-f", dir + "missing"}); }, 1,
         "quillforge-batch: DIRmissing: No such file or directory\n", "old\n"},
#ifndef _WIN32
        // Mode bits, FIFOs and a settings file: POSIX only. On Windows the settings
        // live in the registry, which the cases do not touch.
        {"unreadable folder (no read permission for anyone)",
         [](const std::string& dir) {
             // The folder is filled before its mode bits are cleared, since afterwards nothing
             // could be created in it. Root passes over mode bits, so the expected refusal needs
             // an ordinary account.
             test::MakeFolder(dir + "locked");
             test::WriteFile(dir + "locked/inner.txt", "old\n");
             chmod((dir + "locked").c_str(), 0);
             return Args({"-f", dir + "locked"});
         },
         1, "quillforge-batch: DIRlocked: Permission denied\n", "old\n"},
#endif
        {"not a folder",
         [](const std::string& dir) { return Args({"-f", dir + "page.txt"}); }, 1,
         "quillforge-batch: DIRpage.txt: Not a directory\n", "old\n"},
        {"no folder at all on a fresh account",
         [](const std::string&) { return Args({}); }, 2, noFolder, "old\n"},
        {"no folder, even with --list",
         [](const std::string&) { return std::vector<std::string>{"--list", "-s"}; }, 2,
         noFolder, "old\n"},
#ifndef _WIN32
        {"saved folder longer than the window reads",
         [](const std::string& dir) {
             CSettings saved;
             // At more than 300 characters the saved folder is not offered as a hint: the expected
             // text is the plain one, as if nothing had been saved.
             saved.m_strWorkingDir = dir + std::string(300, 'x');
             EXPECT_EQ(SaveSettings(saved), 0);
             return Args({});
         },
         2, noFolder, "old\n"},
        // The window's folder is never searched by the batch tool, only named as a hint.
        {"saved folder",
         [](const std::string& dir) {
             // Saving here reaches the tool because the loop has already set up the case's own
             // account. The hint must repeat 'dir' exactly, with its closing slash.
             CSettings saved;
             saved.m_strWorkingDir = dir;
             EXPECT_EQ(SaveSettings(saved), 0);
             return Args({});
         },
         2,
         "quillforge-batch: no folder to search: name one with '-f FOLDER' (the window's last "
         "folder: -f 'DIR'), or give the files as arguments or with '--files-from' (see "
         "'quillforge-batch --help')\n",
         "old\n"},
#endif
        {"not found",
         [](const std::string& dir) { return Args({"--replace", "old", "new", dir + "gone.txt"}, {}); },
         1, "quillforge-batch: DIRgone.txt: No such file or directory\n", "old\n"},
        {"missing file listed twice, told once, with every criterion",
         [](const std::string& dir) {
             // Two entries and two criteria give four chances to report the same missing file;
             // exactly one line is expected.
             return Args({"--replace", "old", "new", "--file-end", "x", dir + "gone.txt",
                          dir + "gone.txt"}, {});
         },
         1, "quillforge-batch: DIRgone.txt: No such file or directory\n", "old\n"},
        {"missing folder on a listed path",
         [](const std::string& dir) { return Args({"--file-end", "x", dir + "no/gone.txt"}, {}); },
         1, "quillforge-batch: DIRno/gone.txt: No such file or directory\n", "old\n"},
        {"read only",
         [](const std::string& dir) {
             // The write has to come before the file is made read only. ro.txt is listed ahead of
             // page.txt, so the "new\n" expected in page.txt proves that the run went on after the
             // refusal.
             test::WriteFile(dir + "ro.txt", "old\n");
             test::MakeReadOnly(dir + "ro.txt");
             return Args({"--replace", "old", "new", dir + "ro.txt", dir + "page.txt"}, {});
         },
         1, "quillforge-batch: DIRro.txt: no one may write to it\n", "new\n"},
#ifndef _WIN32
        {"unreadable (no permission at all)",
         [](const std::string& dir) {
             // With no permission at all the file can be neither read nor written, and the line
             // expected is the one about writing, the same as for a read-only file.
             test::WriteFile(dir + "closed.txt", "old\n");
             chmod((dir + "closed.txt").c_str(), 0);
             return Args({"--line-start", "> ", dir + "closed.txt"}, {});
         },
         1, "quillforge-batch: DIRclosed.txt: no one may write to it\n", "old\n"},
#endif
        {"directory in the list",
         [](const std::string& dir) {
             // The folder is named like a text file, so its name alone cannot give it away.
             test::MakeFolder(dir + "sub.txt");
             return Args({"--replace", "old", "new", "--line-end", ";", dir + "sub.txt"}, {});
         },
         1, "quillforge-batch: DIRsub.txt: not a regular file\n", "old\n"},
#ifndef _WIN32
        {"FIFO in the list",
         [](const std::string& dir) {
             // An ordinary open for reading would wait for a writer that never comes, so the pipe
             // has to be turned down by its type. page.txt, listed after it, must still be edited.
             EXPECT_EQ(mkfifo((dir + "pipe").c_str(), 0600), 0);
             return Args({"--replace", "old", "new", dir + "pipe", dir + "page.txt"}, {});
         },
         1, "quillforge-batch: DIRpipe: not a regular file\n", "new\n"},
#endif
        {"file arguments after --, one named like an option",
         [](const std::string& dir) {
             // Both names are relative and are found because the tool is run with 'dir' as its
             // folder. Without "--" before it, "-x.txt" would look like an option.
             test::WriteFile(dir + "-x.txt", "old\n");
             return Args({"--replace", "old", "new", "--", "-x.txt", "page.txt"}, {});
         },
         0, "", "new\n"},
        {"excluded folders are not searched, the searched one always is",
         [](const std::string& dir) {
             // Gives each subfolder a page.txt that the edit would change. What is compared
             // afterwards is the page.txt at the top, which must be edited whatever the exclusions
             // say; the next test looks at which subfolders are skipped.
             for (const char* sub : {".git", "node_modules", "keep", "keep/.Git"}) {
                 test::MakeFolder(dir + sub);
                 test::WriteFile(dir + sub + "/page.txt", "old\n");
             }
             return Args({"-q", "-s", "-f", dir, "--exclude-dir", ".git", "--exclude-dir",
                          "node_*"});
         },
         0, "", "new\n"},
    };
    for (const StderrCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to come before setUp and the run, as both use the account's settings. It ends with
        // the loop's turn, so a folder saved by one case cannot turn up as a hint in the next.
        test::CScopedUserFolders user;  // a fresh account for every case
        // The case's name becomes its folder's name, so names must differ and hold no "/". Their
        // spaces also put paths with blanks through the tool.
        const std::string dir = temp / (std::string(c.name) + "/");
        test::MakeFolder(dir);
        test::WriteFile(dir + "page.txt", "old\n");
        const test::CBatchResult result = test::RunBatchTool(c.setUp(dir), {}, dir);
        EXPECT_EQ(result.nExitStatus, c.status);
        // The whole text is compared, so a repeated or additional line fails the case as surely as
        // a missing one.
        EXPECT_EQ(result.err, WithFolder(c.err, dir));
        EXPECT_EQ(test::ReadFile(dir + "page.txt"), c.pageAfter);
    }
}

// Excluded folders: the gathered list, and a folder given as the one to search.
TEST_F(BatchStderrTest, ExcludedFoldersAreSkippedBelowTheSearchedFolderOnly) {
    for (const char* sub : {".git", ".git/objects", "node_modules", "src", "src/.git"}) {
        test::MakeFolder(temp / sub);
        test::WriteFile(temp / sub + "/a.txt", "x");
    }
    // The second filter asks for files in .git by name, yet the exclusion wins. ".GIT" must match
    // ".git" in any case and at any depth, src/.git included, which leaves src/a.txt alone.
    const auto listed = test::RunBatchTool(
        {"--list", "-q", "-s", "-t", "*.txt; .git/*.txt", "-f", temp.path(), "--exclude-dir",
         ".GIT", "--exclude-dir", "node_modules"});
    EXPECT_EQ(listed.nExitStatus, 0);
    EXPECT_EQ(listed.out, temp / "src/a.txt\n");

    // Here the folder to search bears the excluded name itself: it is searched all the same, and
    // so is objects below it, whose name is not excluded.
    const auto inside = test::RunBatchTool(
        {"--list", "-q", "-s", "-t", "*.txt", "-f", temp / ".git", "--exclude-dir", ".git"});
    EXPECT_EQ(inside.out, temp / ".git/a.txt\n" + temp / ".git/objects/a.txt\n");
}

}  // namespace
}  // namespace qf
