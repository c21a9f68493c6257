// A run kept for undo, on every system: its ledger lands in the run's folder, the run
// is listed with what it changed, and its undo puts the former bytes back and forgets it.

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/file_edits.h"
#include "engine/journal.h"
#include "engine/kept_runs.h"
#include "engine/ledger.h"
#include "engine/undo_run.h"
#include "platform/fault_seam.h"
#include "platform/journal_file.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

using test::ReadFile;
using test::WriteFile;

TEST(KeptRunTest, AKeptRunIsListedUndoneAndForgotten) {
    test::CScopedUserFolders folders;
    test::CTempFolder temp;
    const std::string state = folders.JournalFolder();
    WriteFile(temp / "a.txt", "one\r\ntwo\n");
    WriteFile(temp / "b.txt", "unmatched text\n");
    const std::vector<EditCriterion> edits{{CriterionKind::Replace, "o", "0"}};

    CRunKeeper keeper(state, {temp.path(), edits, {}}, true, {});
    {
        CEditSession session(nullptr, state);
        session.SetRun(keeper.LedgerRun());
        EXPECT_EQ(session.Apply(edits[0], temp / "a.txt"), FileEditStatus::Updated);
        EXPECT_EQ(session.Apply(edits[0], temp / "b.txt"), FileEditStatus::Unchanged);
    }
    ASSERT_EQ(keeper.End(), "");
    EXPECT_EQ(ReadFile(temp / "a.txt"), "0ne\r\ntw0\n");

    std::vector<CKeptRun> runs = ListKeptRuns(state);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].strId, keeper.RunId());
    EXPECT_EQ(runs[0].strWhere, temp.path());
    EXPECT_EQ(EditsText(runs[0].edits), "replace 'o' '0'");
    EXPECT_EQ(runs[0].nFiles, 1u);
    EXPECT_GT(runs[0].nBytes, 0u);
    EXPECT_EQ(CheckPrivateFolder(runs[0].strFolder), FolderTrust::Own);

    // Held by another program: the undo waits its turn and changes nothing.
    {
        CRunHold hold;
        ASSERT_EQ(hold.Take(state, keeper.RunId()), RunLock::Locked);
        const CUndoResult busy = UndoRun(state, keeper.RunId(), {}, {});
        EXPECT_EQ(busy.status, UndoStatus::Busy);
        EXPECT_EQ(busy.strMessage,
                  "The run " + keeper.RunId() + " is being undone or forgotten by another program.");
    }

    const CUndoResult result = UndoRun(state, keeper.RunId(), {}, {});
    ASSERT_EQ(result.files.size(), 1u) << result.strMessage;
    EXPECT_EQ(UndoFileText(result.files[0]), temp / "a.txt: put back");
    EXPECT_EQ(result.status, UndoStatus::Done);
    EXPECT_EQ(UndoSummaryText(result, false), "Run undone: 1 file put back");
    EXPECT_EQ(ReadFile(temp / "a.txt"), "one\r\ntwo\n");
    EXPECT_EQ(ReadFile(temp / "b.txt"), "unmatched text\n");

    // The undone run is gone; the undo is a run of its own, kept in turn.
    runs = ListKeptRuns(state);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].strUndoes, keeper.RunId());
    CRunHold gone;
    EXPECT_EQ(gone.Take(state, keeper.RunId()), RunLock::Missing);
}

// A run's folder left empty (a file removed while another handle has it open goes
// only at its close, on Windows) is removed at a later end of a run once it is a
// minute old; one just begun stays.
TEST(KeptRunTest, EmptyRunFoldersLeftBehindGoAtALaterEnd) {
    test::CScopedUserFolders folders;
    test::CTempFolder temp;
    const std::string state = folders.JournalFolder();
    const std::vector<EditCriterion> edits{{CriterionKind::Replace, "a", "b"}};
    const auto keepRun = [&](const std::string& content) {
        WriteFile(temp / "a.txt", content);
        CRunKeeper keeper(state, {temp.path(), edits, {}}, true, {});
        {
            CEditSession session(nullptr, state);
            session.SetRun(keeper.LedgerRun());
            EXPECT_EQ(session.Apply(edits[0], temp / "a.txt"), FileEditStatus::Updated);
        }
        EXPECT_EQ(keeper.End(), "");
    };
    keepRun("a\n");
    const std::string old = KeptRunsFolder(state) + "1000000000000-1-1";
    const std::string fresh = KeptRunsFolder(state) + NewRunId();
    test::MakeFolder(old);
    test::MakeFolder(fresh);

    keepRun("aa\n");
    EXPECT_FALSE(std::filesystem::exists(old));
    EXPECT_TRUE(std::filesystem::exists(fresh));
    EXPECT_EQ(ListKeptRuns(state).size(), 2u);
}

// Newest is the run that ended last, whatever its id says; a run that is going on is
// not listed at all.
TEST(KeptRunTest, RunsAreOrderedByTheirEndAndListedOnlyOnceEnded) {
    test::CScopedUserFolders folders;
    test::CTempFolder temp;
    const std::string state = folders.JournalFolder();
    const std::vector<EditCriterion> edits{{CriterionKind::Replace, "a", "b"}};
    WriteFile(temp / "first.txt", "a\n");
    WriteFile(temp / "second.txt", "a\n");
    const auto edit = [&](CRunKeeper& keeper, const std::string& name) {
        CEditSession session(nullptr, state);
        session.SetRun(keeper.LedgerRun());
        EXPECT_EQ(session.Apply(edits[0], temp / name), FileEditStatus::Updated);
    };
    CRunKeeper begunFirst(state, {temp.path(), edits, {}}, true, {});
    CRunKeeper begunSecond(state, {temp.path(), edits, {}}, true, {});
    ASSERT_LT(begunFirst.RunId(), begunSecond.RunId());
    edit(begunFirst, "first.txt");
    edit(begunSecond, "second.txt");
    EXPECT_TRUE(ListKeptRuns(state).empty());  // both still going
    // A playback meanwhile leaves a run that is going on alone.
    EXPECT_TRUE(PlayBackJournal(state).empty());

    ASSERT_EQ(begunSecond.End(), "");
    ASSERT_EQ(begunFirst.End(), "");
    const std::vector<CKeptRun> runs = ListKeptRuns(state);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].strId, begunFirst.RunId());
    EXPECT_EQ(runs[1].strId, begunSecond.RunId());
    EXPECT_GT(runs[0].nOrder, runs[1].nOrder);
    EXPECT_EQ(runs[0].nFiles, 1u);
}

// A kept run names its ledgers at its end: one gone since, and the undo refuses whole.
TEST(KeptRunTest, UndoRefusesARunThatLostALedger) {
    test::CScopedUserFolders folders;
    test::CTempFolder temp;
    const std::string state = folders.JournalFolder();
    const std::vector<EditCriterion> edits{{CriterionKind::Replace, "old", "new"}};
    WriteFile(temp / "a.txt", "old a\n");
    WriteFile(temp / "b.txt", "old b\n");
    CRunKeeper keeper(state, {temp.path(), edits, {}}, true, {});
    {
        CEditSession one(nullptr, state), two(nullptr, state);
        one.SetRun(keeper.LedgerRun());
        two.SetRun(keeper.LedgerRun());
        EXPECT_EQ(one.Apply(edits[0], temp / "a.txt"), FileEditStatus::Updated);
        EXPECT_EQ(two.Apply(edits[0], temp / "b.txt"), FileEditStatus::Updated);
    }
    ASSERT_EQ(keeper.End(RunEnding::Finished, 2), "");
    const std::vector<CKeptRun> runs = ListKeptRuns(state);
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_EQ(runs[0].ledgers.size(), 2u);
    std::filesystem::remove(runs[0].strFolder + runs[0].ledgers[1]);

    const CUndoResult result = UndoRun(state, keeper.RunId(), {}, {});
    EXPECT_EQ(result.status, UndoStatus::Refused);
    EXPECT_EQ(result.strMessage, "The run " + keeper.RunId() +
                                     " was not undone: part of its journal is missing (" +
                                     runs[0].ledgers[1] +
                                     "), so the files it changed cannot all be put back. No file "
                                     "was changed.");
    EXPECT_EQ(ReadFile(temp / "a.txt"), "new a\n");
    EXPECT_EQ(ReadFile(temp / "b.txt"), "new b\n");
}

// A rollback that failed leaves its ledger for the next start, which puts that file
// back; the run keeps every other file's former content all the same.
TEST(KeptRunTest, GivenUpRecordKeepsTheRestOfTheRunUndoable) {
    test::CScopedUserFolders folders;
    test::CTempFolder temp;
    const std::string state = folders.JournalFolder();
    const std::vector<EditCriterion> edits{{CriterionKind::Replace, "old", "newer"}};
    WriteFile(temp / "failing.txt", "old failing\n");
    WriteFile(temp / "other.txt", "old other\n");
    CRunKeeper keeper(state, {temp.path(), edits, {}}, true, {});
    {
        CEditSession session(nullptr, state);
        session.SetRun(keeper.LedgerRun());
        EXPECT_EQ(session.Apply(edits[0], temp / "other.txt"), FileEditStatus::Updated);
        // The new content is written whole, then marking it done fails, and so does
        // every later write: the rollback cannot put the former content back.
        SetFileOpHook([writes = 0](FileOp op) mutable {
            if (op == FileOp::Write) return ++writes == 1;
            return op != FileOp::JournalMark;
        });
        EXPECT_EQ(session.Apply(edits[0], temp / "failing.txt"), FileEditStatus::Failed);
        SetFileOpHook({});
    }
    EXPECT_EQ(keeper.End(RunEnding::Finished, 2), "");

    const std::vector<CPlaybackNotice> notices = PlayBackJournal(state);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].kind, CPlaybackNotice::Kind::Restored);
    EXPECT_EQ(ReadFile(temp / "failing.txt"), "old failing\n");
    const std::vector<CKeptRun> runs = ListKeptRuns(state);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].strId, keeper.RunId());

    const CUndoResult undo = UndoRun(state, keeper.RunId(), {}, {});
    EXPECT_EQ(undo.status, UndoStatus::Done) << undo.strMessage;
    EXPECT_EQ(undo.nRestored, 1u);
    EXPECT_EQ(ReadFile(temp / "other.txt"), "old other\n");
    EXPECT_EQ(ReadFile(temp / "failing.txt"), "old failing\n");
}

}  // namespace
}  // namespace qf
