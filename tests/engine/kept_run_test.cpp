// A run kept for undo, on every system: its ledger lands in the run's folder, the run
// is listed with what it changed, and its undo puts the former bytes back and forgets it.

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/file_edits.h"
#include "engine/kept_runs.h"
#include "engine/ledger.h"
#include "engine/undo_run.h"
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

}  // namespace
}  // namespace qf
