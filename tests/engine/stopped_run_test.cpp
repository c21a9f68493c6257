// A run stopped between files hands out every entry of every file it edited, in list
// order, and none of a file it did not reach: what was changed is all told, even when
// a file's own path comes after a link to it.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "engine/parallel_edit.h"
#include "platform/fault_seam.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

using test::ReadFile;
using test::WriteFile;

// Symbolic links need a right of their own on Windows.
#ifndef _WIN32
TEST(StoppedRunTest, EveryEntryOfAFileEditedIsHandedOut) {
    test::CScopedUserFolders folders;
    test::CTempFolder temp;
    WriteFile(temp / "a.txt", "old a\n");
    WriteFile(temp / "b.txt", "old b\n");
    std::filesystem::create_symlink(temp / "b.txt", temp / "link-to-b.txt");
    // The link first: b.txt is edited under its own path, the list's third entry.
    const std::vector<std::string> files = {temp / "link-to-b.txt", temp / "a.txt", temp / "b.txt"};

    std::atomic<bool> stop{false};
    CEditRunOptions options;
    options.nWorkers = 1;
    options.strJournalFolder = folders.JournalFolder();
    options.pCancel = &stop;
    // The stop comes as the first file's edit closes it: no other file is begun.
    SetFileOpHook([&stop](FileOp op) {
        if (op == FileOp::Close) stop = true;
        return true;
    });
    std::vector<std::size_t> handed;
    unsigned changed = 0;
    CEditRunEvents events;
    events.fileDone = [&](const CFileDone& done) {
        handed.push_back(done.nIndex);
        changed += done.nFileChanges;
    };
    const CEditRunResult result =
        RunEdits(files, {{CriterionKind::Replace, "old", "new"}}, options, events);
    SetFileOpHook({});

    EXPECT_TRUE(result.bCancelled);
    EXPECT_EQ(handed, (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(result.nHandedOut, 2u);
    EXPECT_EQ(changed, 1u);
    EXPECT_EQ(ReadFile(temp / "b.txt"), "new b\n");
    EXPECT_EQ(ReadFile(temp / "a.txt"), "old a\n");
}
#endif

}  // namespace
}  // namespace qf
