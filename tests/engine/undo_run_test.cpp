// Undo of runs the way the window makes them (one record per criterion and file, a file
// reached by two names), and an undo whose journal does not fit.

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#endif

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "engine/file_edits.h"
#include "engine/kept_runs.h"
#include "engine/undo_run.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

using test::ReadFile;
using test::WriteFile;

class UndoRunTest : public ::testing::Test {
protected:
    // Applies the criteria one after another to every path, as the window's job does,
    // as one kept run.
    std::string Run(const std::vector<EditCriterion>& criteria, const std::vector<std::string>& paths) {
        CRunKeeper keeper(folders.JournalFolder(), {temp.path(), criteria, {}}, true, {});
        {
            CEditSession session(nullptr, folders.JournalFolder());
            session.SetRun(keeper.LedgerRun());
            for (const EditCriterion& criterion : criteria)
                for (const std::string& path : paths) session.Apply(criterion, path);
        }
        EXPECT_EQ(keeper.End(), "");
        return keeper.RunId();
    }

    test::CScopedUserFolders folders;
    test::CTempFolder temp;
};

TEST_F(UndoRunTest, RecordAfterRecordAndTwoNamesOfOneFileComeBackWhole) {
    WriteFile(temp / "a.txt", "alpha beta\n");
    WriteFile(temp / "b.txt", "beta\r\ngamma");
    std::filesystem::create_hard_link(temp / "a.txt", temp / "hard.txt");
    const std::string run = Run({{CriterionKind::Replace, "beta", "BETA!"},
                                 {CriterionKind::AddToLineStart, "> ", ""},
                                 {CriterionKind::AddToFileEnd, "end", ""}},
                                {temp / "a.txt", temp / "hard.txt", temp / "b.txt"});
    ASSERT_NE(ReadFile(temp / "a.txt"), "alpha beta\n");
    const std::vector<CKeptRun> kept = ListKeptRuns(folders.JournalFolder());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].nFiles, 3u);  // records under both names of a.txt

    const CUndoResult result = UndoRun(folders.JournalFolder(), run, {}, {});
    EXPECT_EQ(result.status, UndoStatus::Done) << result.strMessage;
    EXPECT_EQ(result.nRestored, 2u);
    EXPECT_EQ(ReadFile(temp / "a.txt"), "alpha beta\n");
    EXPECT_EQ(ReadFile(temp / "b.txt"), "beta\r\ngamma");
    // Undone whole, the run is no longer kept; its undo is.
    const std::vector<CKeptRun> after = ListKeptRuns(folders.JournalFolder());
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].strUndoes, run);
}

// A large file (whose record is hashed on two threads) grows and shrinks, each edit as
// its own run, and comes back byte for byte, newest run first.
TEST_F(UndoRunTest, LargeFileEditsComeBackWhole) {
    std::string content;
    for (int i = 0; content.size() < (std::size_t{9} << 20); ++i)
        content += "line " + std::to_string(i) + (i % 7 ? " text\n" : " word text\n");
    WriteFile(temp / "large.txt", content);
    const std::string grown = Run({{CriterionKind::Replace, "word", "longer words"}}, {temp / "large.txt"});
    const std::string grownContent = ReadFile(temp / "large.txt");
    ASSERT_GT(grownContent.size(), content.size());
    const std::string shrunk = Run({{CriterionKind::Replace, "text", "t"}}, {temp / "large.txt"});
    ASSERT_LT(ReadFile(temp / "large.txt").size(), grownContent.size());

    CUndoResult result = UndoRun(folders.JournalFolder(), shrunk, {}, {});
    EXPECT_EQ(result.status, UndoStatus::Done) << result.strMessage;
    EXPECT_TRUE(ReadFile(temp / "large.txt") == grownContent);
    result = UndoRun(folders.JournalFolder(), grown, {}, {});
    EXPECT_EQ(result.status, UndoStatus::Done) << result.strMessage;
    EXPECT_TRUE(ReadFile(temp / "large.txt") == content);
}

#ifndef _WIN32
// With no room for the undo's own journal, nothing is written at all. (A file-size
// limit stands in for a full disk; Windows has none.)
TEST_F(UndoRunTest, NoRoomForTheJournalRefusesBeforeAnyFile) {
    const std::string former = std::string(20000, 'x') + "\n";
    WriteFile(temp / "a.txt", former);
    WriteFile(temp / "b.txt", former);
    const std::string run = Run({{CriterionKind::AddToFileStart, "head", ""}}, {temp / "a.txt", temp / "b.txt"});
    const std::string edited = ReadFile(temp / "a.txt");

    // A file-size limit below what the undo's journal needs stands in for a full disk.
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit tight = old;
    tight.rlim_cur = 30000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    const CUndoResult result = UndoRun(folders.JournalFolder(), run, {}, {});
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(result.status, UndoStatus::NoRoom);
    EXPECT_EQ(result.strMessage, "The run " + run + " was not undone: The journal folder " +
                                     folders.JournalFolder() +
                                     " cannot be written: File too large. No file was changed.");
    EXPECT_EQ(ReadFile(temp / "a.txt"), edited);
    EXPECT_EQ(ReadFile(temp / "b.txt"), edited);
    EXPECT_EQ(ListKeptRuns(folders.JournalFolder()).size(), 1u);
    // With room again, it goes.
    EXPECT_EQ(UndoRun(folders.JournalFolder(), run, {}, {}).status, UndoStatus::Done);
    EXPECT_EQ(ReadFile(temp / "a.txt"), former);
}
#endif

// An undo stopped halfway is a kept run of its own, marked stopped, newest of all: it
// can be undone in turn, and the run it undid stays kept, to be finished.
TEST_F(UndoRunTest, StoppedUndoIsKeptAndTheRunItUndidStays) {
    std::vector<std::string> paths;
    for (int i = 0; i < 4; ++i) {
        paths.push_back(temp / ("f" + std::to_string(i) + ".txt"));
        WriteFile(paths.back(), "old\n");
    }
    const std::string run = Run({{CriterionKind::Replace, "old", "new"}}, paths);
    std::atomic<bool> stop{false};
    CUndoOptions options;
    options.pCancel = &stop;
    CUndoEvents events;
    events.progress = [&stop](bool writing, std::size_t done, std::size_t) {
        if (writing && done == 2) stop = true;
    };
    const CUndoResult stopped = UndoRun(folders.JournalFolder(), run, options, events);
    EXPECT_EQ(stopped.status, UndoStatus::Cancelled);
    EXPECT_EQ(stopped.nRestored, 2u);

    const std::vector<CKeptRun> kept = ListKeptRuns(folders.JournalFolder());
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].strUndoes, run);
    EXPECT_EQ(kept[0].ending, RunEnding::Stopped);
    EXPECT_EQ(kept[0].nFiles, 2u);
    EXPECT_EQ(kept[1].strId, run);

    const CUndoResult finished = UndoRun(folders.JournalFolder(), run, {}, {});
    EXPECT_EQ(finished.status, UndoStatus::Done) << finished.strMessage;
    EXPECT_EQ(finished.nRestored, 2u);
    for (const std::string& path : paths) EXPECT_EQ(ReadFile(path), "old\n");
}

}  // namespace
}  // namespace qf
