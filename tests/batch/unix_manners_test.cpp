// The executable as a Unix user meets it: a filter from standard input to standard
// output, criteria lists from a pipe, a forgotten value, diffs of "./" paths and of a
// tree with a UTF-16 file that git apply and patch -p1 both take, the exit status of a
// tree with broken links, a full standard output, and colour only where it belongs.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "settings/settings.h"
#include "tests/batch/batch_process.h"
#include "tests/batch/diff_corpus.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

using test::RunBatchTool;
using ::testing::HasSubstr;
using ::testing::Not;

class UnixMannersTest : public ::testing::Test {
protected:
    std::string File(const std::string& name, std::string_view content) {
        const std::string path = temp / name;
        test::WriteFile(path, content);
        return path;
    }
    // Runs 'command' through the shell in the test's folder with the tool as $B;
    // returns its exit status and leaves what it printed in 'out' and 'err' files.
    int Shell(const std::string& command) {
        const std::string line =
            "cd '" + temp.path() + "' && export B='" + QF_BATCH_EXE + "' && " + command;
        const int status = std::system(line.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    test::CScopedUserFolders folders;
    test::CTempFolder temp;
};

// "-" edits standard input to standard output, every criterion in order, each line
// keeping its own line break; nothing is journaled or kept, and a binary input passes.
TEST_F(UnixMannersTest, DashIsAFilterFromStandardInputToStandardOutput) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string input, output;
    } cases[] = {
        {"replace", {"--replace", "a", "b", "-"}, "a b\n", "b b\n"},
        {"LF lines keep LF", {"--line-start", "# ", "--file-end", "END", "-"}, "a\nb\n",
         "# a\n# b\nEND\n"},
        {"CR LF lines keep CR LF", {"--line-end", ";", "-"}, "a\r\nb\r\n", "a;\r\nb;\r\n"},
        {"CR LF asked for", {"--line-breaks", "crlf", "--line-start", "# ", "-"}, "a\nb\n",
         "# a\r\n# b\r\n"},
        {"after --", {"--replace", "a", "b", "--", "-"}, "a\n", "b\n"},
        {"binary passes unchanged", {"--replace", "a", "b", "-"}, std::string("a\0a", 3),
         std::string("a\0a", 3)},
        {"empty input", {"--file-end", "END", "-"}, "", "END"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = RunBatchTool(c.args, c.input);
        EXPECT_EQ(result.nExitStatus, 0) << result.err;
        EXPECT_EQ(result.out, c.output);
        EXPECT_EQ(result.err, "");
    }
    EXPECT_FALSE(std::filesystem::exists(folders.StateHome()));  // nothing journaled or kept

    const auto mixed = RunBatchTool({"--replace", "a", "b", "-", "other.txt"}, "a\n");
    EXPECT_EQ(mixed.nExitStatus, 2);
    EXPECT_THAT(mixed.err, HasSubstr("'-' edits standard input to standard output, so no other "
                                     "file can go with it"));
}

// The criteria list of --edits comes from standard input, /dev/stdin or a pipe.
TEST_F(UnixMannersTest, EditsFromStandardInputOrAPipe) {
    const std::string list = "quillforge-criteria 1\nreplace\told\tnew\nend\n";
    const std::string page = File("page.txt", "old\n");
    auto result = RunBatchTool({"-q", "--edits", "-", page}, list);
    EXPECT_EQ(result.nExitStatus, 0) << result.err;
    EXPECT_EQ(test::ReadFile(page), "new\n");

    test::WriteFile(page, "old\n");
    result = RunBatchTool({"-q", "--edits", "/dev/stdin", page}, list);
    EXPECT_EQ(result.nExitStatus, 0) << result.err;
    EXPECT_EQ(test::ReadFile(page), "new\n");

    test::WriteFile(page, "old\n");
    EXPECT_EQ(Shell("bash -c \"\\$B -q --edits <(printf 'quillforge-criteria 1\\nreplace\\told\\tpiped\\nend\\n') page.txt\""),
              0);
    EXPECT_EQ(test::ReadFile(page), "piped\n");

    result = RunBatchTool({"--edits", "-", "--files-from", "-"}, list);
    EXPECT_EQ(result.nExitStatus, 2);
    EXPECT_THAT(result.err, HasSubstr("standard input is read once"));
}

// An edit's value that is exactly an option is refused, and the file stays as it was;
// written in the option's own argument it is a text like any other.
TEST_F(UnixMannersTest, AnOptionIsNeverTakenAsAValue) {
    const std::string trap = File("trap.txt", "keep foo here\n");
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--replace", "foo", "-n", "--", trap},
         "quillforge-batch: '--replace' would take the option '-n' as its replacement: was a "
         "value left out? A replacement that is exactly an option can only be given in a "
         "criteria list (--edits FILE) (see 'quillforge-batch --help')\n"},
        {{"--replace", "--report", "x", trap},
         "quillforge-batch: '--replace' would take the option '--report' as its text: was a "
         "value left out? To use that text, write it in the same argument, "
         "'--replace=--report', or in a criteria list (--edits FILE) (see 'quillforge-batch "
         "--help')\n"},
        {{"--line-start", "-q", trap},
         "quillforge-batch: '--line-start' would take the option '-q' as its text: was a value "
         "left out? To use that text, write it in the same argument, '--line-start=-q', or in "
         "a criteria list (--edits FILE) (see 'quillforge-batch --help')\n"},
    };
    for (const auto& c : cases) {
        const auto result = RunBatchTool(c.args);
        EXPECT_EQ(result.nExitStatus, 2);
        EXPECT_EQ(result.err, c.error);
        EXPECT_EQ(test::ReadFile(trap), "keep foo here\n");
    }
    // A text that only looks like one ("-x" is no option) and the attached form are taken.
    EXPECT_EQ(RunBatchTool({"-q", "--replace=-n", "-x", "--replace", "foo", "-n=", trap}).nExitStatus, 0);
    EXPECT_EQ(test::ReadFile(trap), "keep -n= here\n");
}

// Without -f, files or a list nothing is searched, even with a folder the window saved;
// that folder is only named, as the option that would search it.
TEST_F(UnixMannersTest, TheWindowsFolderIsNamedNotSearched) {
    test::MakeFolder(temp / "site");
    const std::string page = File("site/index.html", "foo\n");
    CSettings saved;
    saved.m_strWorkingDir = temp / "site";
    ASSERT_EQ(SaveSettings(saved), 0);
    const auto result = RunBatchTool({"--replace", "foo", "bar"});
    EXPECT_EQ(result.nExitStatus, 2);
    EXPECT_EQ(result.err, "quillforge-batch: no folder to search: name one with '-f FOLDER' (the "
                          "window's last folder: -f '" + temp / "site" + "'), or give the files as "
                          "arguments or with '--files-from' (see 'quillforge-batch --help')\n");
    EXPECT_EQ(test::ReadFile(page), "foo\n");
}

// Paths printed by find and fd ("./x") and a UTF-16 file: the dry run's diff names the
// plain files without "./", leaves the UTF-16 file out with one line naming it, and
// both git apply and patch -p1 give the plain files the real run's bytes.
TEST_F(UnixMannersTest, DiffOfDotSlashPathsAndAUtf16FileApplies) {
    ASSERT_TRUE(test::HaveGitAndPatch())
        << "git and patch are needed (scripts/install-deps.sh installs them)";
    const std::string utf16("\xFF\xFE" "o\0l\0d\0\n\0", 10);
    const auto build = [&](const std::string& root) {
        for (const char* folder : {"", "/12", "/12/debug"}) test::MakeFolder(temp / (root + folder));
        test::WriteFile(temp / (root + "/12/debug/vector"), "old\nline\n");
        test::WriteFile(temp / (root + "/top.txt"), "old\r\nx\r\n");
        test::WriteFile(temp / (root + "/wide.txt"), utf16);
    };
    const std::string nul(1, '\0');
    const std::string list = "./12/debug/vector" + nul + "./top.txt" + nul + ".//wide.txt" + nul;
    const std::vector<std::string> edits = {"--files-from", "-", "-0", "--replace", "old", "new",
                                            "--file-end", "END"};
    const auto args = [&](std::vector<std::string> head) {
        head.insert(head.end(), edits.begin(), edits.end());
        return head;
    };

    build("dry");
    const auto dry = RunBatchTool(args({"-n", "--diff"}), list, temp / "dry");
    ASSERT_EQ(dry.nExitStatus, 0) << dry.err;
    EXPECT_THAT(dry.out, HasSubstr("--- a/12/debug/vector\n+++ b/12/debug/vector\n"));
    EXPECT_THAT(dry.out, HasSubstr("--- a/top.txt\n"));
    EXPECT_THAT(dry.out, Not(HasSubstr("wide")));
    EXPECT_THAT(dry.out, Not(HasSubstr("UTF-16")));
    EXPECT_EQ(dry.err, "quillforge-batch: .//wide.txt: left out of the diff: it is UTF-16 text, "
                       "which a diff of lines cannot apply to\nDry run: no file was changed.\n");
    EXPECT_THAT(dry.out, ::testing::EndsWith("6 changes would be made in 3 files\n"));
    test::WriteFile(temp / "changes.diff", dry.out);

    build("real");
    const auto real = RunBatchTool(args({"-q"}), list, temp / "real");
    ASSERT_EQ(real.nExitStatus, 0) << real.err;
    auto expected = test::FileBytes(temp / "real/");
    EXPECT_EQ(expected.at("12/debug/vector"), "new\nline\nEND\n");
    EXPECT_EQ(expected.at("top.txt"), "new\r\nx\r\nEND\r\n");
    EXPECT_EQ(expected.at("wide.txt"), std::string("\xFF\xFE" "n\0e\0w\0\n\0E\0N\0D\0\n\0", 18));
    // The UTF-16 file is the one a diff leaves as it was.
    expected["wide.txt"] = utf16;

    build("git");
    EXPECT_EQ(test::RunIn(temp / "git/", "git apply '" + temp / "changes.diff'"), 0) << dry.out;
    EXPECT_EQ(test::FileBytes(temp / "git/"), expected);
    build("patch");
    EXPECT_EQ(test::RunIn(temp / "patch/", "patch -p1 -s -i '" + temp / "changes.diff'"), 0) << dry.out;
    EXPECT_EQ(test::FileBytes(temp / "patch/"), expected);
}

// Broken links and links out of the tree are skipped by rule: counted once on standard
// error, "Skipped" in the report, and the run that edited every file exits 0. A file
// over the size limit fails it, with the reason.
TEST_F(UnixMannersTest, BrokenLinksDoNotFailARunOfATree) {
    test::MakeFolder(temp / "tree");
    const std::string page = File("tree/page.txt", "old\n");
    const std::string outside = File("outside.txt", "old\n");
    ASSERT_EQ(symlink("nowhere", (temp / "tree/broken.txt").c_str()), 0);
    ASSERT_EQ(symlink("loop.txt", (temp / "tree/loop.txt").c_str()), 0);
    ASSERT_EQ(symlink(outside.c_str(), (temp / "tree/out.txt").c_str()), 0);
    const auto result = RunBatchTool({"-f", temp / "tree", "-t", "*.txt", "--report", "--replace", "old", "new"});
    EXPECT_EQ(result.nExitStatus, 0) << result.err;
    EXPECT_THAT(result.out, HasSubstr("Skipped\t" + temp / "tree/broken.txt\n"));
    EXPECT_THAT(result.out, HasSubstr("Skipped\t" + temp / "tree/loop.txt\n"));
    EXPECT_THAT(result.out, HasSubstr("Skipped\t" + temp / "tree/out.txt\n"));
    EXPECT_THAT(result.out, HasSubstr("Updated\t" + page + "\n"));
    EXPECT_THAT(result.err, HasSubstr("quillforge-batch: 3 links were skipped: broken, or leading "
                                      "out of the searched folder\n"));
    EXPECT_EQ(test::ReadFile(outside), "old\n");
    EXPECT_EQ(test::ReadFile(page), "new\n");

    // A folder in a list is a real failure, and its report line says so.
    test::MakeFolder(temp / "tree/folder.txt");
    const auto listed = RunBatchTool({"-q", "--report", "--replace", "new", "newer", "--",
                                      temp / "tree/folder.txt", page});
    EXPECT_EQ(listed.nExitStatus, 1);
    EXPECT_THAT(listed.out, HasSubstr("Failed\t" + temp / "tree/folder.txt\n"));
    EXPECT_EQ(listed.err, "quillforge-batch: " + temp / "tree/folder.txt" + ": not a regular file\n");
}

// A dry run says what would be; a text replaced by itself changes nothing and keeps no run.
TEST_F(UnixMannersTest, DryRunAndANoOpReplacementSaySo) {
    const std::string page = File("page.txt", "aaaa\n");
    auto result = RunBatchTool({"-n", "--report", "--replace", "a", "b", page});
    EXPECT_EQ(result.out, "Would update\t" + page + "\n1 change would be made in 1 file\n");
    result = RunBatchTool({"--report", "--replace", "aaaa", "aaaa", page});
    EXPECT_EQ(result.nExitStatus, 0);
    EXPECT_EQ(result.out, "Unchanged\t" + page + "\n0 changes made in 1 file\n");
    EXPECT_EQ(RunBatchTool({"--runs"}).out, "");
}

// --runs cuts a long edit text at 200 bytes with "..."; --runs --long shows it whole.
TEST_F(UnixMannersTest, RunsCutLongEditsAndLongShowsThemWhole) {
    const std::string page = File("page.txt", "old\n");
    const std::string text(100 << 10, 'x');  // one argument holds at most 128 KiB
    ASSERT_EQ(RunBatchTool({"-q", "--replace", "old", text, page}).nExitStatus, 0);
    const auto edits = [](const std::string& line) {
        std::vector<std::string> fields;
        for (std::size_t at = 0, end;; at = end + 1) {
            end = line.find('\t', at);
            fields.push_back(line.substr(at, end - at));
            if (end == std::string::npos) break;
        }
        return fields.at(3);
    };
    const std::string shown = edits(RunBatchTool({"--runs"}).out);
    EXPECT_EQ(shown, ("replace 'old' '" + text).substr(0, 200) + "...");
    EXPECT_EQ(edits(RunBatchTool({"--runs", "--long"}).out), "replace 'old' '" + text + "'");
    EXPECT_EQ(RunBatchTool({"--long", "--replace", "a", "b", page}).nExitStatus, 2);
}

// A full standard output is told, and the status is 1.
TEST_F(UnixMannersTest, FullStandardOutputIsToldWithStatusOne) {
    const std::string page = File("page.txt", "old\n");
    ASSERT_EQ(Shell("$B --report --replace old new page.txt > /dev/full 2> err"), 1);
    EXPECT_EQ(test::ReadFile(temp / "err"), "quillforge-batch: standard output: No space left on device\n");
    EXPECT_EQ(test::ReadFile(page), "new\n");
}

// Colour in --diff: always with --color=always, never with --color=never; on a terminal
// unless NO_COLOR is set. No progress bar's escape codes under TERM=dumb.
TEST_F(UnixMannersTest, ColourAndEscapeCodesOnlyWhereTheyBelong) {
    if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "script is needed";
    File("page.txt", "old\n");
    const std::string dry = "$B -q -n --diff --replace old new page.txt";  // -q: no bar
    ASSERT_EQ(Shell("$B --color=always -n --diff --replace old new page.txt > out 2>/dev/null"), 0);
    EXPECT_THAT(test::ReadFile(temp / "out"),
                HasSubstr("\033[1m--- a/page.txt\033[m\n\033[1m+++ b/page.txt\033[m\n\033[36m@@ -1 +1 "
                          "@@\033[m\n\033[31m-old\033[m\n\033[32m+new\033[m\n"));
    ASSERT_EQ(Shell(dry + " > out 2>/dev/null"), 0);  // not a terminal
    EXPECT_THAT(test::ReadFile(temp / "out"), Not(HasSubstr("\033[")));

    // On a terminal (script gives the tool one): colour, unless NO_COLOR or never.
    ASSERT_EQ(Shell("script -qec '" + dry + "' /dev/null > out"), 0);
    EXPECT_THAT(test::ReadFile(temp / "out"), HasSubstr("\033[32m+new"));
    ASSERT_EQ(Shell("NO_COLOR=1 script -qec '" + dry + "' /dev/null > out"), 0);
    EXPECT_THAT(test::ReadFile(temp / "out"), Not(HasSubstr("\033[")));
    ASSERT_EQ(Shell("script -qec '$B -q --color=never -n --diff --replace old new page.txt' /dev/null > out"), 0);
    EXPECT_THAT(test::ReadFile(temp / "out"), Not(HasSubstr("\033[")));

    // A real run on a terminal draws its bar, but not under TERM=dumb.
    ASSERT_EQ(Shell("script -qec '$B --replace new newer page.txt' /dev/null > out"), 0);
    EXPECT_THAT(test::ReadFile(temp / "out"), HasSubstr("\033[K"));
    ASSERT_EQ(Shell("TERM=dumb script -qec '$B --replace newer new page.txt' /dev/null > out"), 0);
    EXPECT_THAT(test::ReadFile(temp / "out"), Not(HasSubstr("\033[")));
}

}  // namespace
}  // namespace qf
