// The executable as a user meets it: options, texts on each stream, exit statuses,
// the saved settings as defaults, file lists with odd names, the dry run and the
// playback of an interrupted run.

#include <algorithm>
#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "batch/batch_options.h"
#include "engine/file_edits.h"
#include "engine/journal.h"
#include "platform/fault_seam.h"
#include "platform/paths.h"
#include "settings/settings.h"
#include "tests/batch/batch_process.h"
#include "tests/support/file_facts.h"
#include "tests/support/interrupted_edit.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

using test::RunBatchTool;
using ::testing::HasSubstr;
using ::testing::StartsWith;

class BatchToolTest : public ::testing::Test {
protected:
    std::string File(const std::string& name, std::string_view content) {
        const std::string path = temp / name;
        test::WriteFile(path, content);
        return path;
    }
    std::vector<std::string> With(std::vector<std::string> args,
                                  const std::vector<std::string>& more) {
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }

    test::CScopedUserFolders folders;
    test::CTempFolder temp;
};

TEST_F(BatchToolTest, HelpAndVersion) {
    for (const char* option : {"--help", "-h"}) {
        const auto result = RunBatchTool({option});
        EXPECT_EQ(result.nExitStatus, 0);
        EXPECT_THAT(result.out, StartsWith("Usage: quillforge-batch [OPTIONS] EDIT... [--] [FILE...]\n"));
        EXPECT_THAT(result.out, HasSubstr("--replace TEXT WITH"));
        EXPECT_EQ(result.err, "");
    }
    const auto version = RunBatchTool({"--version"});
    EXPECT_EQ(version.out, "quillforge-batch " QF_VERSION "\n");
    EXPECT_EQ(version.nExitStatus, 0);
}

struct UsageCase {
    std::vector<std::string> args;
    std::string message;  // between "quillforge-batch: " and the pointer to --help
};

TEST_F(BatchToolTest, UsageErrorsNameTheOptionAndChangeNothing) {
    const std::string page = File("page.txt", "a old text\n");
    const UsageCase cases[] = {
        {{"--replace"}, "'--replace' needs two values: the text and its replacement"},
        {{"--replace", "old"}, "'--replace' needs two values: the text and its replacement"},
        {{"--replace", "", "x"}, "--replace: You must have a string to Replace"},
        {{"--line-end", ""}, "--line-end: You must have a string to add"},
        {{"--file-start=", "--replace", "old", "new"}, "--file-start: You must have a string to add"},
        {{"-t"}, "'-t' needs a value"},
        {{"--bogus", "--replace", "old", "new"}, "unknown option '--bogus'"},
        {{"-sx", "--replace", "old", "new"}, "unknown option '-x'"},
        {{"--report=yes", "--replace", "old", "new"}, "'--report' takes no value"},
        {{"stray", "--replace", "old", "new"},
         "'--replace' comes after the file 'stray': options go before the files, and '--' "
         "before a file whose name begins with '-'"},
        {{"--replace", "old", "new", "page.txt", "-x.txt"},
         "'-x.txt' comes after the file 'page.txt': options go before the files, and '--' "
         "before a file whose name begins with '-'"},
        {{"--replace", "old", "new", "--"}, "no file given after '--'"},
        {{"-f", "", "--list"}, "the folder to search is empty: give '/' to search from the root"},
        // "-" is standard input, a filter, which no gathering goes with.
        {{"--replace", "old", "new", "-"},
         "'-' edits standard input; '-t' gathers files and cannot go with it"},
        {{"--replace", "old", "new", "page.txt"},
         "files given as arguments are taken as they are; '-t' gathers files and cannot go "
         "with them"},
        {{"--files-from", "-", "--replace", "old", "new", "page.txt"},
         "files are given as arguments, so '--files-from' cannot go with them"},
        {{"--files-from", "-", "--exclude-dir", ".git", "--list"},
         "'--files-from' takes the list as it is; '--exclude-dir' gathers files and cannot go "
         "with it"},
        {{"--list", "--exclude-dir", "/12/debug"},
         "'--exclude-dir' '/12/debug' can match nothing: a path is matched below the searched "
         "folder; give it from there, such as 'debug'"},
        {{"--list", "--exclude-dir", "./"}, "'--exclude-dir' was given an empty name, which no folder has"},
        {{"--include-vcs", "--replace", "old", "new", "page.txt"},
         "files given as arguments are taken as they are; '--include-vcs' gathers files and "
         "cannot go with them"},
        {{}, "no edit given: use --replace, --line-start, --line-end, --file-start, "
             "--file-end or --edits, or --list"},
        {{"--edits", "list.qfc", "--replace", "old", "new"},
         "'--edits' runs the criteria list in its file, so '--replace' cannot go with it"},
        {{"--line-end", ";", "--edits=list.qfc"},
         "'--edits' runs the criteria list in its file, so '--line-end' cannot go with it"},
        {{"--edits", "a.qfc", "--edits", "b.qfc"},
         "'--edits' is given twice: one criteria list is run"},
        {{"--list", "--edits", "list.qfc"}, "--list edits nothing, but '--edits' was given"},
        {{"--list", "--file-end", "x"}, "--list edits nothing, but '--file-end' was given"},
        {{"--diff", "--replace", "old", "new"}, "'--diff' shows a preview and needs '--dry-run'"},
        {{"--line-breaks", "lf", "--replace", "old", "new"},
         "'--line-breaks' takes 'file' or 'crlf', not 'lf'"},
        {{"--line-breaks"}, "'--line-breaks' needs a value"},
        {{"--files-from", "-", "-s", "--replace", "old", "new"},
         "'--files-from' takes the list as it is; '-s' gathers files and cannot go with it"},
        {{"--files-from", temp / "no-list", "--replace", "old", "new"},
         "--files-from: cannot read '" + temp / "no-list" + "': No such file or directory"},
    };
    for (const UsageCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        // Where gathering would happen, it would find the page.
        std::vector<std::string> args = c.args;
        if (std::find(args.begin(), args.end(), "--files-from") == args.end())
            args = With({"-f", temp.path(), "-t", "*.txt"}, args);
        const auto result = RunBatchTool(args, {}, temp.path());
        EXPECT_EQ(result.nExitStatus, 2);
        EXPECT_EQ(result.err, "quillforge-batch: " + c.message +
                                  " (see 'quillforge-batch --help')\n");
        EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(test::ReadFile(page), "a old text\n");
}

// A criteria list that cannot be run ends the run before anything is gathered or
// edited, with its line and reason.
TEST_F(BatchToolTest, RefusedCriteriaListEditsNothing) {
    const std::string page = File("page.txt", "a old text\n");
    const struct {
        const char* name;
        std::string content;
        std::string reason;
    } cases[] = {
        {"unknown kind", "quillforge-criteria 1\nreplace\told\tnew\nappend\tx\nend\n",
         "line 3: unknown kind \"append\" (known: replace, line-start, line-end, file-start, "
         "file-end)"},
        {"cut short", "quillforge-criteria 1\nreplace\told\tnew\n",
         "line 3: the end line is missing: the file is cut short, or was not saved whole"},
        {"bad escape", "quillforge-criteria 1\nreplace\told\tn\\q\nend\n",
         "line 2: unknown escape \\q (a backslash is written \\\\)"},
        {"another version", "quillforge-criteria 7\nend\n",
         "line 1: version \"7\" of the criteria list format is not known here (this program "
         "reads versions 1 and 2)"},
        {"empty list", "quillforge-criteria 1\nend\n",
         "the criteria list is empty: there is nothing to run"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string list = File("list.qfc", c.content);
        const auto result = RunBatchTool({"-f", temp.path(), "-t", "*.txt", "--edits", list});
        EXPECT_EQ(result.nExitStatus, 2);
        EXPECT_EQ(result.err, "quillforge-batch: " + list + ": " + c.reason + "\n");
        EXPECT_EQ(result.out, "");
    }
    const auto missing = RunBatchTool({"--edits", temp / "none.qfc", page});
    EXPECT_EQ(missing.nExitStatus, 2);
    EXPECT_EQ(missing.err, "quillforge-batch: " + temp / "none.qfc" + ": no such file\n");
    EXPECT_EQ(test::ReadFile(page), "a old text\n");

    // A whole list runs.
    const std::string list =
        File("list.qfc", "quillforge-criteria 1\nreplace\told\tnew\nline-end\t;\nend\n");
    const auto ran = RunBatchTool({"-q", "--line-breaks", "file", "--edits", list, page});
    EXPECT_EQ(ran.nExitStatus, 0);
    EXPECT_EQ(ran.out, "2 changes made in 1 file\n");
    EXPECT_EQ(test::ReadFile(page), "a new text;\n");
}

TEST(BatchOptions, ShortLongBundledAndAttachedFormsAndRawTexts) {
    const std::vector<std::string_view> args = {
        "-sqn", "-t*.txt", "--from=/srv/site", "--replace", "-a", "--b",
        "--line-end", "\xff\r\n", "-0", "--report", "--no-subdirs", "-s"};
    const CParsedArguments parsed = ParseArguments(args);
    ASSERT_EQ(parsed.action, BatchAction::Run) << parsed.strError;
    const CBatchOptions& o = parsed.options;
    EXPECT_EQ(o.strTypes, "*.txt");
    EXPECT_EQ(o.strFrom, "/srv/site");
    EXPECT_EQ(o.bSubdirs, true);  // the last of --no-subdirs and -s counts
    EXPECT_TRUE(o.bQuiet && o.bDryRun && o.bNulSeparated && o.bReport);
    EXPECT_FALSE(o.bList || o.bDiff || o.bDurable);
    EXPECT_EQ(o.criteria, (std::vector<EditCriterion>{
                              {CriterionKind::Replace, "-a", "--b"},
                              {CriterionKind::AddToLineEnd, "\xff\r\n", ""}}));
    EXPECT_TRUE(o.files.empty());
}

// The first word after a complete option that does not begin with "-" starts the
// files; after "--" every word is a file, in the order given.
TEST(BatchOptions, FileArguments) {
    struct FilesCase {
        std::vector<std::string_view> args;
        std::vector<std::string> files;
        std::vector<std::string> excluded;
        bool bIncludeVcs = false;
    };
    const FilesCase cases[] = {
        {{"--replace", "a", "b", "x.c", "y.c"}, {"x.c", "y.c"}, {}},
        {{"--replace", "-a", "-b", "--", "-x.c", "--", "y.c"}, {"-x.c", "--", "y.c"}, {}},
        {{"--line-end", ";", "--", "z", "a"}, {"z", "a"}, {}},
        {{"--list", "--exclude-dir", ".git", "--exclude-dir=node_*"}, {}, {".git", "node_*"}},
        {{"--list", "--include-vcs", "--exclude-dir", "CVS"}, {}, {"CVS"}, true},
        {{"--list", "--exclude-dir", "./12//debug/", "--exclude-dir=*/cache"}, {}, {"12/debug", "*/cache"}},
    };
    for (const FilesCase& c : cases) {
        const CParsedArguments parsed = ParseArguments(c.args);
        ASSERT_EQ(parsed.action, BatchAction::Run) << parsed.strError;
        EXPECT_EQ(parsed.options.files, c.files);
        EXPECT_EQ(parsed.options.excludeDirs, c.excluded);
        EXPECT_EQ(parsed.options.bIncludeVcs, c.bIncludeVcs);
    }
}

// One file in each folder, so that the gathered order is the breadth-first one.
class GatherTreeTest : public BatchToolTest {
protected:
    void SetUp() override {
        test::MakeFolder(temp / "sub");
        test::MakeFolder(temp / "sub/deeper");
        top = File("top.htm", "an old page\n");
        File("skipped.txt", "old but not a page\n");
        sub = File("sub/sub.html", "old\r\nold\r\n");
        deeper = File("sub/deeper/deeper.htm", "nothing to change");
    }
    std::string top, sub, deeper;
};

TEST_F(GatherTreeTest, GathersEditsAndReportsOnEachStream) {
    // Each file's own line breaks, the default on Linux (the Windows build's is CR LF).
    const auto result = RunBatchTool({"-f", temp.path(), "-s", "-t", "*.htm; *.html", "--report",
                                      "--line-breaks", "file", "--replace", "old", "new",
                                      "--line-start", "> "});
    EXPECT_EQ(result.nExitStatus, 0);
    EXPECT_EQ(result.out, "Updated\t" + top + "\nUpdated\t" + sub + "\nUpdated\t" + deeper +
                              "\n5 changes made in 3 files\n");
    EXPECT_EQ(result.err,
              "Searching " + temp.path() + " for *.htm; *.html (with subfolders)\n"
              "Searching for subdirectories to use...\n2 subdirectories will be searched\n"
              "3 files selected for editing (2 subdirectories)\n");
    // Each line keeps its own line end (none on a last line without one).
    EXPECT_EQ(test::ReadFile(top), "> an new page\n");
    EXPECT_EQ(test::ReadFile(sub), "> new\r\n> new\r\n");
    EXPECT_EQ(test::ReadFile(deeper), "> nothing to change");
    EXPECT_EQ(test::ReadFile(temp / "skipped.txt"), "old but not a page\n");
}

TEST_F(GatherTreeTest, QuietDurableAndWithoutSubfolders) {
    const auto result = RunBatchTool(
        {"-q", "--durable", "-f", temp.path(), "-t", "*.htm", "--line-breaks", "file",
         "--file-end", "END"});
    EXPECT_EQ(result.nExitStatus, 0);
    EXPECT_EQ(result.out, "1 change made in 1 file\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(test::ReadFile(top), "an old page\nEND\n");
    EXPECT_EQ(test::ReadFile(deeper), "nothing to change");
}

#ifndef _WIN32
// The settings as a hive file; on Windows they live in the user's registry.
TEST_F(GatherTreeTest, SavedSettingsAreTheDefaultsAndStayAsTheyWere) {
    CSettings saved;
    saved.m_strWorkingDir = temp.path();
    saved.m_strCurrentFilter = "*.htm";
    saved.m_bIncludeSubdirectories = 1;
    ASSERT_EQ(SaveSettings(saved), 0);
    const std::string hive = folders.ConfigHome() + "/quillforge/HKEY_CURRENT_USER.reg";
    const auto before = test::TreeState(folders.ConfigHome());

    // The folder is never the saved one; the filter and subfolders are.
    EXPECT_EQ(RunBatchTool({"--list", "-q"}).nExitStatus, 2);
    EXPECT_EQ(RunBatchTool({"--list", "-q", "-f", temp.path()}).out, top + "\n" + deeper + "\n");
    EXPECT_EQ(RunBatchTool({"--list", "-q", "-f", temp.path(), "--no-subdirs"}).out, top + "\n");
    EXPECT_EQ(RunBatchTool({"--list", "-q", "-f", temp.path(), "-t", "*.html"}).out, sub + "\n");
    EXPECT_EQ(RunBatchTool({"--list", "-q", "-f", temp / "sub"}).out, deeper + "\n");
    EXPECT_EQ(test::TreeState(folders.ConfigHome()), before);
    EXPECT_GT(test::ReadFile(hive).size(), 0u);
}

// A hive with a line that cannot be read still gives the saved folder and filter; the
// user hears of it on standard error. A dry run leaves the settings folder exactly as
// it was: no copy, no lock file; a run that may write keeps a copy of the hive.
TEST_F(GatherTreeTest, DamagedSettingsAreReadAsFarAsTheyGoAndToldOf) {
    const std::string folder = folders.ConfigHome() + "/quillforge/";
    const std::string hive = folder + "HKEY_CURRENT_USER.reg";
    ASSERT_TRUE(EnsureFolder(folder));
    const std::string text = "REGEDIT4\r\n[HKEY_CURRENT_USER\\Software\\Tidewright\\Quillforge]\r\n"
                             "\"WorkingDir\"=\"" + temp.path() + "\"\r\n\"CurrentFilter\"=\"*.html\r\n"
                             "\"CurrentFilter\"=\"*.htm\" ; pages only\r\n";
    test::WriteFile(hive, text);
    const auto before = test::TreeState(folders.ConfigHome());

    // The notice comes first, then the gathering texts.
    const auto dry = RunBatchTool({"-n", "-f", temp.path(), "--no-subdirs", "--replace", "zzz", "y"});
    EXPECT_THAT(dry.err, ::testing::StartsWith(
                             "quillforge-batch: " + hive +
                             ": unreadable lines skipped (no copy made: the settings are only read)\n"
                             "Searching " + temp.path() + " for *.htm\n"));
    EXPECT_EQ(test::TreeState(folders.ConfigHome()), before);

    const auto listed = RunBatchTool({"--list", "-f", temp.path(), "--no-subdirs"});
    EXPECT_EQ(listed.out, top + "\n");
    EXPECT_THAT(listed.err, ::testing::StartsWith("quillforge-batch: " + hive +
                                                  ": unreadable lines skipped (copy in " + hive +
                                                  ".damaged)\nSearching " + temp.path() + " for *.htm\n"));
    EXPECT_EQ(test::ReadFile(hive + ".damaged"), text);
    EXPECT_EQ(test::ReadFile(hive), text);
}
#endif

struct ExitCase {
    const char* name;
    std::vector<std::string> edit;
    const char* file;  // "missing", "read-only" or "page"
    std::string report;
    std::string reason;  // of the line on standard error; "" for none
    int status;
};

TEST_F(BatchToolTest, ExitStatusByOutcome) {
    const ExitCase cases[] = {
        {"updated", {"--replace", "old", "new"}, "page", "Updated", "", 0},
        {"unchanged", {"--replace", "absent", "new"}, "page", "Unchanged", "", 0},
        {"not found", {"--replace", "old", "new"}, "missing", "Not found",
         "No such file or directory", 1},
        {"read only", {"--replace", "old", "new"}, "read-only", "Read only",
         "no one may write to it", 1},
        // An addition meets the same failures: its report line names them too.
        {"addition to a missing file", {"--file-end", "x"}, "missing", "Not found",
         "No such file or directory", 1},
        {"addition to a read-only file", {"--line-start", "x"}, "read-only", "Read only",
         "no one may write to it", 1},
    };
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = temp / (std::string(c.name) + ".txt");
        if (std::string(c.file) != "missing") test::WriteFile(path, "old\n");
        if (std::string(c.file) == "read-only") test::MakeReadOnly(path);
        const auto result =
            RunBatchTool(With({"--files-from", "-", "--report", "-q"}, c.edit), path + "\n");
        EXPECT_EQ(result.nExitStatus, c.status);
        const std::string changes = c.report == "Updated" ? "1 change" : "0 changes";
        EXPECT_EQ(result.out, c.report + "\t" + path + "\n" + changes + " made in 1 file\n");
        EXPECT_EQ(result.err,
                  c.reason.empty() ? "" : "quillforge-batch: " + path + ": " + c.reason + "\n");
    }
}

// A name that is not ASCII: on Linux a byte that is no UTF-8 at all; on Windows, whose
// names are characters, "café" in UTF-8.
#ifdef _WIN32
constexpr const char* kOddName = "caf\xc3\xa9.txt";
#else
constexpr const char* kOddName = "caf\xe9.txt";
#endif

TEST_F(BatchToolTest, FileListsKeepOddNamesByteForByte) {
    std::vector<std::string> names = {"with space.txt", kOddName, "-dash.txt"};
#ifndef _WIN32
    // Names Windows refuses.
    names.insert(names.end(), {"new\nline.txt", "tab\there.txt"});
#endif
    std::string nulList, expectedReport;
    for (const auto& name : names) {
        File(name, "old\n");
        nulList += temp / name + '\0';
        expectedReport += "Updated\t" + temp / name + "\n";
    }
    const auto fromStdin =
        RunBatchTool({"--files-from", "-", "-0", "--report", "--replace", "old", "new"}, nulList);
    EXPECT_EQ(fromStdin.nExitStatus, 0);
    const std::string count = std::to_string(names.size());
    EXPECT_EQ(fromStdin.out, expectedReport + count + " changes made in " + count + " files\n");
    for (const auto& name : names) EXPECT_EQ(test::ReadFile(temp / name), "new\n") << name;

    // One path a line (the name holding a line break left out), from a file, relative
    // to the folder the tool runs in.
    const std::string list = File("list", "with space.txt\n" + std::string(kOddName) + "\n\n-dash.txt\n");
    const auto fromFile = RunBatchTool({"--files-from", list, "--report", "--replace", "new", "x"},
                                       {}, temp.path());
    EXPECT_EQ(fromFile.out, "Updated\twith space.txt\nUpdated\t" + std::string(kOddName) +
                                "\nUpdated\t-dash.txt\n3 changes made in 3 files\n");
    EXPECT_EQ(test::ReadFile(temp / kOddName), "x\n");
#ifndef _WIN32
    EXPECT_EQ(test::ReadFile(temp / "new\nline.txt"), "new\n");
#endif

    // --list -0 gives the gathered paths back as a NUL-separated list.
    const auto listed = RunBatchTool({"--list", "-0", "-q", "-f", temp.path(), "-t", "*.txt"});
    std::vector<std::string> items;
    for (std::size_t at = 0, end; (end = listed.out.find('\0', at)) != std::string::npos; at = end + 1)
        items.push_back(listed.out.substr(at, end - at));
    std::sort(items.begin(), items.end());
    std::vector<std::string> expected;
    for (const auto& name : names) expected.push_back(temp / name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(items, expected);
}

#ifndef _WIN32
// --line-breaks, or else the window's saved choice, decides what the additions and a
// replacement make of line breaks.
TEST_F(BatchToolTest, LineBreaksFromTheOptionOrTheSavedSetting) {
    const struct {
        const char* name;
        int saved;  // KeepLineBreaks in the saved settings
        std::vector<std::string> option;
        std::string result;
    } cases[] = {
        // Each file's own line breaks where nothing is saved; the end of the file keeps
        // its last line break.
        {"nothing saved, no option", -1, {}, "one;\ntwo;\nx\ny\n"},
        {"saved on", 1, {}, "one;\ntwo;\nx\ny\n"},
        // CR LF, saved or asked for, writes the bytes it always wrote.
        {"saved off, no option", 0, {}, "one;\r\ntwo;\r\n\r\nx\r\ny"},
        {"nothing saved, option crlf", -1, {"--line-breaks", "crlf"},
         "one;\r\ntwo;\r\n\r\nx\r\ny"},
        {"saved on, option crlf", 1, {"--line-breaks", "crlf"}, "one;\r\ntwo;\r\n\r\nx\r\ny"},
        {"saved off, option file", 0, {"--line-breaks=file"}, "one;\ntwo;\nx\ny\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code none;
        std::filesystem::remove(folders.ConfigHome() + "/quillforge/HKEY_CURRENT_USER.reg", none);
        if (c.saved >= 0) {
            CSettings saved;
            saved.m_bKeepLineBreaks = c.saved;
            ASSERT_EQ(SaveSettings(saved), 0);
        }
        const std::string page = File("page.txt", "one\ntwo\n");
        const auto result = RunBatchTool(
            With(c.option, {"-q", "--line-end", ";", "--file-end", "x\r\ny", page}));
        EXPECT_EQ(result.nExitStatus, 0) << result.err;
        EXPECT_EQ(test::ReadFile(page), c.result);
    }
}
#endif

TEST_F(BatchToolTest, DryRunShowsTheDiffAndWritesNothing) {
    test::MakeFolder(temp / "tree");
    const std::string page = File("tree/page.htm", "one\ntwo old\nthree");
    File("tree/same.htm", "nothing here\n");
    const auto before = test::TreeState(temp.path());

    const auto result = RunBatchTool({"-n", "--diff", "--report", "-f", temp / "tree", "-t",
                                      "page.htm", "--line-breaks", "file", "--replace", "old",
                                      "new", "--file-end", "END"});
    EXPECT_EQ(result.nExitStatus, 0);
    // Named from the searched folder on.
    // A dry run says what would be; the file without a final line break gets its own
    // first one before the added end.
    EXPECT_EQ(result.out, "Would update\t" + page + "\n--- a/page.htm\n+++ b/page.htm"
                              "\n@@ -1,3 +1,4 @@\n one\n-two old\n-three\n"
                              "\\ No newline at end of file\n+two new\n+three\n+END\n"
                              "\\ No newline at end of file\n2 changes would be made in 1 file\n");
    EXPECT_THAT(result.err, HasSubstr("Dry run: no file was changed.\n"));
    EXPECT_EQ(test::TreeState(temp.path()), before);
    EXPECT_FALSE(std::filesystem::exists(folders.StateHome()));  // no state folder either
}

// A UTF-16 file is reported like any other; it is left out of the diff (whose decoded
// lines would apply to nothing), named on standard error. Then the run itself edits it.
TEST_F(BatchToolTest, Utf16FileInTheReportAndTheDiff) {
    const std::string former("\xFF\xFE" "o\0l\0d\0\n\0", 10);
    const std::string page = File("page.reg", former);
    const std::vector<std::string> edit = {"--replace", "old", "new", page};
    const auto dryRun = RunBatchTool(With({"-n", "--diff", "--report", "-q"}, edit));
    EXPECT_EQ(dryRun.nExitStatus, 0);
    EXPECT_EQ(dryRun.out, "Would update\t" + page + "\n1 change would be made in 1 file\n");
    EXPECT_EQ(dryRun.err, "quillforge-batch: " + page + ": left out of the diff: it is UTF-16 "
                                                        "text, which a diff of lines cannot apply to\n");
    EXPECT_EQ(test::ReadFile(page), former);

    EXPECT_EQ(RunBatchTool(With({"-q"}, edit)).nExitStatus, 0);
    EXPECT_EQ(test::ReadFile(page), std::string("\xFF\xFE" "n\0e\0w\0\n\0", 10));
}

TEST_F(BatchToolTest, InterruptedRunIsRestoredAtTheNextStartButNotByADryRun) {
    const std::string path = File("page.txt", "the former text\n");
    test::LeaveInterruptedEdit(path, folders.JournalFolder());
    const std::string damaged = test::ReadFile(path);
    ASSERT_NE(damaged, "the former text\n");

    const auto dry = RunBatchTool({"-n", "-q", "--files-from", "-", "--replace", "x", "y"},
                                  path + "\n");
    EXPECT_EQ(dry.err, "");
    EXPECT_EQ(test::ReadFile(path), damaged);

    const auto listing = RunBatchTool({"--list", "--files-from", "-"}, path + "\n");
    EXPECT_EQ(listing.nExitStatus, 0);
    EXPECT_EQ(listing.err, RestoredFileText(path) + "\n");
    EXPECT_EQ(test::ReadFile(path), "the former text\n");
}

}  // namespace
}  // namespace qf

namespace qf {
namespace {

TEST_F(BatchToolTest, WithoutAWritableJournalFolderNothingIsEdited) {
    const std::string path = File("page.txt", "old\n");
    test::WriteFile(temp / "not-a-folder", "a file where the state folder should be");
    test::SetEnvironment(test::kStateHomeVariable, temp / "not-a-folder");
    const auto result = RunBatchTool({"--files-from", "-", "--replace", "old", "new"}, path + "\n");
    test::SetEnvironment(test::kStateHomeVariable, folders.StateHome());
    EXPECT_EQ(result.nExitStatus, 1);
    EXPECT_EQ(result.err, "quillforge-batch: The journal folder " + temp.path() +
                              "not-a-folder/quillforge/ cannot be written: Not a directory\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(test::ReadFile(path), "old\n");
}

#ifndef _WIN32
// Symbolic links need a right on Windows that tests do not have.
// A gathered link out of the folder is skipped by rule, which fails nothing.
TEST_F(BatchToolTest, GatheredLinksOutOfTheFolderAreSkippedNamedOnesFollowed) {
    test::MakeFolder(temp / "tree");
    const std::string outside = File("outside.txt", "old\n");
    ASSERT_EQ(symlink(outside.c_str(), (temp / "tree/link.txt").c_str()), 0);
    const std::string inside = File("tree/inside.txt", "old\n");

    const auto gathered = RunBatchTool(
        {"-q", "-f", temp / "tree", "-t", "*.txt", "--report", "--replace", "old", "new"});
    EXPECT_EQ(gathered.nExitStatus, 0);
    EXPECT_EQ(gathered.err, "");  // -q: no count of the links skipped
    EXPECT_THAT(gathered.out, HasSubstr("Skipped\t" + temp / "tree/link.txt\n"));
    EXPECT_THAT(gathered.out, HasSubstr("Updated\t" + inside + "\n"));
    EXPECT_EQ(test::ReadFile(outside), "old\n");

    const auto named = RunBatchTool({"--files-from", "-", "--replace", "old", "new"},
                                    temp / "tree/link.txt\n");
    EXPECT_EQ(named.nExitStatus, 0);
    EXPECT_EQ(test::ReadFile(outside), "new\n");
}
#endif

}  // namespace
}  // namespace qf
