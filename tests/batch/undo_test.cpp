// Undo of whole runs through quillforge-batch: --runs, --undo, --forget and --no-undo,
// checked by what lands on disk and what the tool says.

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "engine/kept_runs.h"
#include "settings/registry_key.h"
#include "settings/settings.h"
#include "tests/batch/batch_process.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

using test::ReadFile;
using test::RunBatchTool;
using test::WriteFile;

// What undo must give back: bytes, permissions, which file, and owner of every file.
struct CKeptState {
    std::string bytes;
    std::filesystem::perms perms;
    std::uint64_t node;
    unsigned owner;  // 0 on Windows
    bool operator==(const CKeptState&) const = default;
};

std::map<std::string, CKeptState> StateOf(const std::string& root) {
    std::map<std::string, CKeptState> state;
    for (const auto& [name, entry] : test::TreeState(root)) {
        unsigned owner = 0;
#ifndef _WIN32
        owner = test::StatOf(root + name).st_uid;
#endif
        state[name] = {entry.bytes, entry.perms, entry.node, owner};
    }
    return state;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t end; (end = line.find('\t', start)) != std::string::npos; start = end + 1)
        fields.push_back(line.substr(start, end - start));
    fields.push_back(line.substr(start));
    return fields;
}

#ifndef _WIN32
void SetUndoSetting(std::string_view name, std::uint32_t value) {
    CRegistryKey key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, kSettingsKey, nullptr, REG_OPTION_NON_VOLATILE,
                         KEY_ALL_ACCESS, nullptr, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(key.WriteNumber(value, name), ERROR_SUCCESS);
    ASSERT_EQ(key.Close(), ERROR_SUCCESS);
}
#endif

class UndoTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = temp / "tree/";
        test::MakeFolder(dir);
        test::MakeFolder(dir + "sub");
    }
    // A few hundred files of varied sizes and modes, some with CR LF, one empty.
    void MakeTree() {
        for (int i = 0; i < 300; ++i) {
            std::string text;
            for (int line = 0; line < i % 17; ++line)
                text += "line " + std::to_string(line) + " of file " + std::to_string(i) +
                        (i % 3 ? "\n" : "\r\n");
            const std::string path = dir + (i % 2 ? "sub/" : "") + "f" + std::to_string(i) + ".txt";
            WriteFile(path, text);
            std::filesystem::permissions(path, i % 5 ? std::filesystem::perms(0644) : std::filesystem::perms(0600));
        }
    }
    test::CBatchResult Batch(std::vector<std::string> args) {
        args.insert(args.begin(), {"-q", "-s", "-f", dir, "-t", "*.txt"});
        return RunBatchTool(args);
    }
    std::vector<std::string> RunIds() {
        std::vector<std::string> ids;
        for (const std::string& line : Lines(RunBatchTool({"--runs"}).out))
            ids.push_back(Fields(line).front());
        return ids;
    }

    test::CScopedUserFolders folders;
    test::CTempFolder temp;
    std::string dir;
};

TEST_F(UndoTest, UndoGivesBackTheExactFormerFiles) {
    const std::vector<std::vector<std::string>> edits = {
        {"--replace", "of", "growing into"},
        {"--replace", "line", "l"},
        {"--line-end", ";", "--line-start", "> "},
        {"--file-start", "# head", "--file-end", "tail"},
    };
    MakeTree();
    const auto before = StateOf(dir);
    for (const std::vector<std::string>& edit : edits) {
        SCOPED_TRACE(edit.front());
        ASSERT_EQ(Batch(edit).nExitStatus, 0);
        ASSERT_NE(StateOf(dir), before);
        const test::CBatchResult undo = RunBatchTool({"-q", "--undo"});
        EXPECT_EQ(undo.nExitStatus, 0) << undo.err;
        EXPECT_EQ(undo.err, "");
        EXPECT_EQ(StateOf(dir), before);
    }
    // Each undo is a run of its own and leaves its run's entry behind it.
    EXPECT_EQ(RunIds().size(), edits.size());
}

TEST_F(UndoTest, FileChangedSinceIsLeftAloneAndNamed) {
    WriteFile(dir + "a.txt", "old a\n");
    WriteFile(dir + "b.txt", "old b\n");
    ASSERT_EQ(Batch({"--replace", "old", "new"}).nExitStatus, 0);
    WriteFile(dir + "b.txt", "new b\nby hand\n");
    const std::string run = RunIds().front();

    const test::CBatchResult undo = RunBatchTool({"-q", "--undo", run});
    EXPECT_EQ(undo.nExitStatus, 1);
    EXPECT_EQ(undo.err, "quillforge-batch: " + dir + "b.txt: left as it is: it has changed since the run\n");
    EXPECT_EQ(undo.out, "Undid run " + run + ": 1 file put back, 1 file left as it is\n");
    EXPECT_EQ(ReadFile(dir + "a.txt"), "old a\n");
    EXPECT_EQ(ReadFile(dir + "b.txt"), "new b\nby hand\n");
    // The run stays kept, so it can be undone once the file is set right; a file
    // already back counts as done.
    EXPECT_EQ(RunIds().back(), run);
    WriteFile(dir + "b.txt", "new b\n");
    EXPECT_EQ(RunBatchTool({"-q", "--undo", run}).nExitStatus, 0);
    EXPECT_EQ(ReadFile(dir + "b.txt"), "old b\n");
}

TEST_F(UndoTest, UndoOfAnUndoRestoresTheEdit) {
    WriteFile(dir + "a.txt", "one two\n");
    ASSERT_EQ(Batch({"--line-breaks", "file", "--replace", "two", "three", "--line-start", "#"}).nExitStatus, 0);
    EXPECT_EQ(RunBatchTool({"-q", "--undo"}).nExitStatus, 0);
    EXPECT_EQ(ReadFile(dir + "a.txt"), "one two\n");
    const std::vector<std::string> runs = Lines(RunBatchTool({"--runs"}).out);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(Fields(runs[0])[3].rfind("undo of run ", 0), 0u);
    EXPECT_EQ(RunBatchTool({"-q", "--undo"}).nExitStatus, 0);
    EXPECT_EQ(ReadFile(dir + "a.txt"), "#one three\n");  // the file's own line breaks
}

TEST_F(UndoTest, RunsListsNewestFirstWithItsFields) {
    WriteFile(dir + "a.txt", "x\n");
    WriteFile(dir + "b.txt", "x\n");
    ASSERT_EQ(Batch({"--replace", "x", "y z"}).nExitStatus, 0);
    ASSERT_EQ(RunBatchTool({"-q", "--line-end", "\t!", dir + "a.txt"}).nExitStatus, 0);
    const std::vector<std::string> lines = Lines(RunBatchTool({"--runs"}).out);
    ASSERT_EQ(lines.size(), 2u);
    const std::vector<std::string> newest = Fields(lines[0]), oldest = Fields(lines[1]);
    ASSERT_EQ(newest.size(), 6u);
    ASSERT_EQ(oldest.size(), 6u);
    EXPECT_GT(newest[0], oldest[0]);
    EXPECT_EQ(newest[1].size(), std::string("2026-12-16 14:00:00").size());
    EXPECT_EQ(newest[2], "1 file given: " + dir + "a.txt");
    EXPECT_EQ(newest[3], "line-end '\\t!'");
    EXPECT_EQ(newest[4], "1");
    EXPECT_EQ(oldest[2], dir + " (*.txt, with subfolders)");
    EXPECT_EQ(oldest[3], "replace 'x' 'y z'");
    EXPECT_EQ(oldest[4], "2");
    EXPECT_GT(std::stoull(oldest[5]), 0u);

    // A run stopped before its end has only its run.info: nothing of it is listed.
    const std::string stopped = KeptRunsFolder(folders.JournalFolder()) + "9999999999999-1-0/";
    test::MakeFolder(stopped);
    WriteFile(stopped + "run.info", ReadFile(KeptRunsFolder(folders.JournalFolder()) + newest[0] + "/run.info"));
    EXPECT_EQ(Lines(RunBatchTool({"--runs"}).out).size(), 2u);
}

TEST_F(UndoTest, ForgetNoUndoAndNothingKept) {
    const test::CBatchResult none = RunBatchTool({"--undo"});
    EXPECT_EQ(none.nExitStatus, 1);
    EXPECT_EQ(none.err, "quillforge-batch: No run is kept for undo.\n");

    WriteFile(dir + "a.txt", "x\n");
    ASSERT_EQ(Batch({"--no-undo", "--replace", "x", "y"}).nExitStatus, 0);
    EXPECT_EQ(RunBatchTool({"--runs"}).out, "");
    // A run that changed nothing keeps nothing.
    ASSERT_EQ(Batch({"--replace", "absent", "y"}).nExitStatus, 0);
    EXPECT_EQ(RunBatchTool({"--runs"}).out, "");

    ASSERT_EQ(Batch({"--replace", "y", "z"}).nExitStatus, 0);
    ASSERT_EQ(Batch({"--replace", "z", "w"}).nExitStatus, 0);
    const std::vector<std::string> ids = RunIds();
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(RunBatchTool({"--forget", ids[1]}).nExitStatus, 0);
    EXPECT_EQ(RunIds(), std::vector<std::string>{ids[0]});
    const test::CBatchResult missing = RunBatchTool({"--forget", ids[1]});
    EXPECT_EQ(missing.nExitStatus, 1);
    // Worded as --undo words it.
    EXPECT_EQ(missing.err, "quillforge-batch: No run with the id " + ids[1] + " is kept for undo.\n");
    EXPECT_EQ(RunBatchTool({"--undo", ids[1]}).err, missing.err);
    // Where the run's folder cannot be renamed away (here a leftover in the way; on
    // some systems open files in it), its run.info is, and the run still goes whole.
    test::MakeFolder(KeptRunsFolder(folders.JournalFolder()) + ".gone-" + ids[0]);
    WriteFile(KeptRunsFolder(folders.JournalFolder()) + ".gone-" + ids[0] + "/in-the-way", "x");
    EXPECT_EQ(RunBatchTool({"--forget"}).nExitStatus, 0);
    EXPECT_EQ(RunBatchTool({"--runs"}).out, "");
    // On Windows the run.info that the forget held is deleted only as it closes, so
    // the emptied folder stays until a later end of a run; nothing is left in it.
    const std::string forgotten = KeptRunsFolder(folders.JournalFolder()) + ids[0];
    EXPECT_TRUE(!std::filesystem::exists(forgotten) || std::filesystem::is_empty(forgotten));
    // The next end of a kept run would remove the leftover; here it goes by hand.
    std::filesystem::remove_all(KeptRunsFolder(folders.JournalFolder()) + ".gone-" + ids[0]);
    // No former content is left behind anywhere in the state folder.
    // (The counter of the runs' order holds a number, no content.)
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folders.JournalFolder()))
        EXPECT_FALSE(entry.is_regular_file() && entry.path().filename() != ".order") << entry.path();
    EXPECT_EQ(ReadFile(dir + "a.txt"), "w\n");
}

#ifndef _WIN32
// The limits are settings; on Windows those live in the user's registry, which every
// test program running at once would share.
TEST_F(UndoTest, CapDropsTheOldestRunsAndRefusesARunLargerThanItAll) {
    SetUndoSetting("UndoRuns", 3);
    WriteFile(dir + "a.txt", "0\n");
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(Batch({"--replace", std::to_string(i), std::to_string(i + 1)}).nExitStatus, 0);
    const std::vector<std::string> lines = Lines(RunBatchTool({"--runs"}).out);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(Fields(lines[0])[3], "replace '4' '5'");
    EXPECT_EQ(Fields(lines[2])[3], "replace '2' '3'");

    SetUndoSetting("UndoMegabytes", 1);
    WriteFile(dir + "big.txt", std::string(2 << 20, 'b') + "\n");
    const test::CBatchResult big = Batch({"--file-start", "top"});
    EXPECT_EQ(big.nExitStatus, 0);
    EXPECT_NE(big.err.find("quillforge-batch: This run cannot be undone: it would keep "), std::string::npos)
        << big.err;
    EXPECT_EQ(Lines(RunBatchTool({"--runs"}).out).size(), 3u);
    EXPECT_EQ(ReadFile(dir + "a.txt"), "top\n5\n");
}
#endif

// Damage of every kind refuses the whole undo before any file is written.
TEST_F(UndoTest, DamagedJournalRefusesTheWholeUndo) {
    WriteFile(dir + "a.txt", "alpha\n");
    WriteFile(dir + "b.txt", "beta\n");
    ASSERT_EQ(Batch({"--file-start", "first line"}).nExitStatus, 0);
    const std::string run = RunIds().front();
    const std::string folder = KeptRunsFolder(folders.JournalFolder()) + run + "/";
    std::vector<std::string> ledgers;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".ledger") ledgers.push_back(entry.path().generic_string());
    ASSERT_FALSE(ledgers.empty());
    const std::string ledger = ledgers.front();
    const std::string good = ReadFile(ledger);

    struct Damage {
        const char* name;
        std::function<void()> apply;
    };
    const Damage damages[] = {
        {"a former byte changed", [&] {
             std::string bad = good;
             bad[bad.rfind("alpha") != std::string::npos ? bad.rfind("alpha") : bad.rfind("beta")] ^= 1;
             WriteFile(ledger, bad);
         }},
        {"cut short", [&] { WriteFile(ledger, good.substr(0, good.size() - 3)); }},
#ifndef _WIN32
        // Modes and owners: on Windows the journal folder is the user's own.
        {"writable by others", [&] {
             WriteFile(ledger, good);
             chmod(ledger.c_str(), 0666);
         }},
        // Only root can give a file away; run as another user the case changes nothing.
        {"another user's", [&] {
             WriteFile(ledger, good);
             if (geteuid() == 0 && chown(ledger.c_str(), 12345, 12345) != 0) ADD_FAILURE();
         }},
#endif
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        damage.apply();
#ifndef _WIN32
        if (std::string_view(damage.name) == "another user's" && geteuid() != 0) continue;
#endif
        const auto before = StateOf(dir);
        const test::CBatchResult undo = RunBatchTool({"-q", "--undo", run});
        EXPECT_EQ(undo.nExitStatus, 1);
        EXPECT_NE(undo.err.find("was not undone"), std::string::npos) << undo.err;
        EXPECT_NE(undo.err.find("No file was changed."), std::string::npos) << undo.err;
        EXPECT_EQ(StateOf(dir), before);
        WriteFile(ledger, good);
#ifndef _WIN32
        chmod(ledger.c_str(), 0600);
        if (geteuid() == 0 && chown(ledger.c_str(), 0, 0) != 0) ADD_FAILURE();
#endif
    }
    EXPECT_EQ(RunBatchTool({"-q", "--undo", run}).nExitStatus, 0);
    EXPECT_EQ(ReadFile(dir + "a.txt"), "alpha\n");
}

TEST_F(UndoTest, ARunBeingUndoneIsRefusedToASecondProgram) {
    WriteFile(dir + "a.txt", "x\n");
    ASSERT_EQ(Batch({"--replace", "x", "y"}).nExitStatus, 0);
    const std::string run = RunIds().front();
    CRunHold hold;
    ASSERT_EQ(hold.Take(folders.JournalFolder(), run), RunLock::Locked);
    const test::CBatchResult undo = RunBatchTool({"-q", "--undo", run});
    EXPECT_EQ(undo.nExitStatus, 1);
    EXPECT_EQ(undo.err, "quillforge-batch: The run " + run +
                            " is being undone or forgotten by another program.\n");
    EXPECT_EQ(RunBatchTool({"--forget", run}).nExitStatus, 1);
    EXPECT_EQ(ReadFile(dir + "a.txt"), "y\n");
}

TEST_F(UndoTest, UndoOptionsAreCheckedAsTheOthersAre) {
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--undo", "a", "b"}, "'--undo' takes one run id at most, but 2 were given"},
        {{"--runs", "a"}, "'--runs' takes no run id, but 'a' was given"},
        {{"--undo", "--replace", "a", "b"},
         "'--undo' works on the kept runs and takes no edit, file choice, --dry-run, --diff or --report"},
        {{"--runs", "--forget"}, "'--runs', '--undo' and '--forget' go one at a time"},
    };
    for (const auto& c : cases) {
        const test::CBatchResult result = RunBatchTool(c.args);
        EXPECT_EQ(result.nExitStatus, 2);
        EXPECT_EQ(result.err, "quillforge-batch: " + c.err + " (see 'quillforge-batch --help')\n");
    }
}

}  // namespace
}  // namespace qf
