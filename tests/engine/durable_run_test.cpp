// A durable run writes its small files in groups: their records reach the disk with
// one flush, their new contents with another, and only then are they marked done. Each
// file is still told in list order with its own outcome, and the run undoes whole.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/file_edits.h"
#include "engine/journal.h"
#include "engine/kept_runs.h"
#include "engine/parallel_edit.h"
#include "engine/undo_run.h"
#include "platform/fault_seam.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

using test::ReadFile;
using test::WriteFile;

std::string Name(std::size_t i) {
    std::string name = "f000.txt";
    name[1] = static_cast<char>('0' + i / 100);
    name[2] = static_cast<char>('0' + i / 10 % 10);
    name[3] = static_cast<char>('0' + i % 10);
    return name;
}

TEST(DurableRunTest, GroupsOfFilesAreToldInListOrderAndUndoneWhole) {
    test::CScopedUserFolders folders;
    test::CTempFolder temp;
    const std::string state = folders.JournalFolder();
    // More files than one group holds, every other one to change, and one too large
    // for a group, written on its own.
    std::vector<std::string> files, former;
    for (std::size_t i = 0; i < 601; ++i) {
        files.push_back(temp / Name(i));
        former.push_back(i % 2 ? "nothing here " + std::to_string(i) + "\n"
                               : "an old line " + std::to_string(i) + "\r\n");
    }
    former[300] = std::string(300 << 10, 'x') + "old\n";
    for (std::size_t i = 0; i < files.size(); ++i) WriteFile(files[i], former[i]);
    const std::vector<EditCriterion> edits{{CriterionKind::Replace, "old", "renewed"}};

    CRunKeeper keeper(state, {temp.path(), edits, {}}, true, {});
    CEditRunOptions options;
    options.bDurable = true;
    options.nWorkers = 2;
    options.strJournalFolder = state;
    options.ledgerRun = keeper.LedgerRun();
    std::vector<std::size_t> told;
    std::vector<FileEditStatus> statuses;
    unsigned changes = 0;
    CEditRunEvents events;
    events.fileDone = [&](const CFileDone& done) {
        told.push_back(done.nIndex);
        statuses.push_back(done.status);
        changes += done.nFileChanges;
        EXPECT_TRUE(done.messages.empty());
    };
    const CEditRunResult result = RunEdits(files, edits, options, events);
    ASSERT_EQ(keeper.End(), "");

    ASSERT_EQ(told.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(told[i], i);
        EXPECT_EQ(statuses[i], i % 2 ? FileEditStatus::Unchanged : FileEditStatus::Updated) << i;
        std::string expected = former[i];
        if (i % 2 == 0) expected.replace(expected.find("old"), 3, "renewed");
        EXPECT_TRUE(ReadFile(files[i]) == expected) << files[i];
    }
    EXPECT_EQ(result.nChanges, 301u);
    EXPECT_EQ(changes, 301u);
    EXPECT_TRUE(PlayBackJournal(state).empty());

    const CUndoResult undone = UndoRun(state, keeper.RunId(), {}, {});
    EXPECT_EQ(undone.status, UndoStatus::Done) << undone.strMessage;
    EXPECT_EQ(undone.files.size(), 301u);
    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_TRUE(ReadFile(files[i]) == former[i]) << files[i];
}

// Another program writes to files of a group while it waits: one before its records
// go to the ledger, one after. Both keep that program's bytes and are told; the
// others of the group are written. (On Windows a file held for editing admits no other
// writer at all.)
#ifndef _WIN32
TEST(DurableRunTest, AFileChangedWhileItsGroupWaitsKeepsTheOtherProgramsBytes) {
    test::CScopedUserFolders folders;
    test::CTempFolder temp;
    const std::vector<std::string> files = {temp / "a.txt", temp / "b.txt", temp / "c.txt",
                                            temp / "d.txt"};
    for (const std::string& file : files) WriteFile(file, "old " + file + "\n");
    // One worker: each file is looked at when staged (1-4), before the group's records
    // go to the ledger (5-8, b is changed at a's look), and before each is written
    // (a, c, d: 9-11, c is changed at a's look).
    int checks = 0;
    SetFileOpHook([&](FileOp op) {
        if (op != FileOp::Check) return true;
        ++checks;
        if (checks == 5) WriteFile(files[1], "b by another program\n");
        if (checks == 9) WriteFile(files[2], "c by another program, longer\n");
        return true;
    });
    CEditRunOptions options;
    options.bDurable = true;
    options.nWorkers = 1;
    options.strJournalFolder = folders.JournalFolder();
    std::vector<std::vector<CFileMessage>> messages;
    CEditRunEvents events;
    events.fileDone = [&](const CFileDone& done) {
        messages.emplace_back(done.messages.begin(), done.messages.end());
    };
    const CEditRunResult result =
        RunEdits(files, {{CriterionKind::Replace, "old", "new"}}, options, events);
    SetFileOpHook({});

    EXPECT_EQ(result.statuses,
              (std::vector<unsigned>{static_cast<unsigned>(FileEditStatus::Updated),
                                     static_cast<unsigned>(FileEditStatus::Failed),
                                     static_cast<unsigned>(FileEditStatus::Failed),
                                     static_cast<unsigned>(FileEditStatus::Updated)}));
    EXPECT_EQ(ReadFile(files[0]), "new " + files[0] + "\n");
    EXPECT_EQ(ReadFile(files[1]), "b by another program\n");
    EXPECT_EQ(ReadFile(files[2]), "c by another program, longer\n");
    EXPECT_EQ(ReadFile(files[3]), "new " + files[3] + "\n");
    ASSERT_EQ(messages.size(), 4u);
    for (const std::size_t i : {1, 2}) {
        ASSERT_EQ(messages[i].size(), 1u);
        EXPECT_EQ(messages[i][0].strPath, files[i]);
        EXPECT_EQ(messages[i][0].strReason, kChangedMeanwhileReason);
    }
    // c's record went to the ledger and could not be taken back: the next start finds
    // the file changed by someone else and leaves it as it is.
    PlayBackJournal(folders.JournalFolder());
    EXPECT_EQ(ReadFile(files[2]), "c by another program, longer\n");
    EXPECT_EQ(ReadFile(files[3]), "new " + files[3] + "\n");
}

#endif

}  // namespace
}  // namespace qf
