// The preview job on its own: the files that would change, counted as Go counts them,
// each file once however it is listed, nothing written, and Cancel.

#include "engine/preview_job.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/criterion.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

using ::testing::ElementsAre;

TEST(PreviewSummaryText, SingularAndPluralForms) {
    EXPECT_EQ(PreviewSummaryText(1, 1), "1 change would be made in 1 file");
    EXPECT_EQ(PreviewSummaryText(3, 2), "3 changes would be made in 2 files");
    EXPECT_EQ(PreviewSummaryText(0, 0), "0 changes would be made in 0 files");
    EXPECT_EQ(PreviewStatusText(1), "Preview: 1 file would change");
    EXPECT_EQ(PreviewStatusText(200000), "Preview: 200000 files would change");
}

class PreviewJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const EditCriterion& criterion :
             {EditCriterion{CriterionKind::Replace, "old", "new"},
              EditCriterion{CriterionKind::AddToFileStart, "top", ""}})
            lists.criteria.push_back(criterion);
        test::WriteFile(temp / "a.txt", "old\n");
        test::WriteFile(temp / "b.bin", std::string("old\0", 4));  // binary: left alone
        std::filesystem::create_hard_link(temp / "a.txt", temp / "link.txt");
        test::WriteFile(temp / "c.txt", "x\r\n");
        // The same file three times: by its path, again, and by a hard link.
        lists.files = {temp / "a.txt", temp / "b.bin", temp / "a.txt", temp / "link.txt",
                       temp / "c.txt"};
    }
    CPreviewResult Run() {
        CPreviewOptions options;
        options.diffBases = {temp.path()};
        options.nWorkers = 2;
        return PreviewJob(host, options, cancel, lists);
    }

    test::CScopedUserFolders folders;
    test::CTempFolder temp;
    test::CRecordingHost host;
    CEditJobLists lists;  // as the window takes them when Preview is chosen
    std::atomic<bool> cancel{false};
};

// Go edits a.txt once, under its first entry, however often the list names it: one
// replacement and one "top" there, and one "top" in c.txt.
TEST_F(PreviewJobTest, ListsEachChangedFileOnceWithGosCountAndItsDiff) {
    const auto before = test::ReadFile(temp / "a.txt");
    const CPreviewResult result = Run();
    ASSERT_EQ(result.files.size(), 2u);
    EXPECT_EQ(result.files[0].strPath, temp / "a.txt");
    EXPECT_EQ(result.files[0].nChanges, 2u);
    EXPECT_EQ(result.DiffOf(result.files[0]),
              "--- a/a.txt\n+++ b/a.txt\n@@ -1 +1,2 @@\n-old\n+top\r\n+new\n");
    EXPECT_EQ(result.files[1].strPath, temp / "c.txt");
    EXPECT_EQ(result.files[1].nChanges, 1u);
    EXPECT_EQ(result.DiffOf(result.files[1]),
              "--- a/c.txt\n+++ b/c.txt\n@@ -1 +1,2 @@\n+top\r\n x\r\n");
    EXPECT_EQ(result.nChanges, 3u);
    EXPECT_EQ(result.nListed, 5u);
    EXPECT_FALSE(result.bCancelled);

    EXPECT_EQ(test::ReadFile(temp / "a.txt"), before);
    EXPECT_EQ(test::ReadFile(temp / "c.txt"), "x\r\n");
    EXPECT_FALSE(std::filesystem::exists(folders.JournalFolder()));  // no journal begun
    EXPECT_EQ(host.log.front(), "started 1: Previewing files...");
    EXPECT_EQ(host.log.back(), "finished 1: Preview: 2 files would change");
    EXPECT_EQ(host.Lines("progress").back(), "progress 5");
    EXPECT_EQ(host.log.size(), host.Lines("progress").size() + 2);  // nothing else
    EXPECT_FALSE(host.lastEnd.bStopped);
    EXPECT_FALSE(host.lastEnd.bReportFollows);
    EXPECT_EQ(host.lastEnd.strMessage, "");
    EXPECT_EQ(host.status[kStatusEdits], "Preview: 2 files would change");
    EXPECT_FALSE(host.bCancelShown);
    EXPECT_TRUE(host.bControlsEnabled);
}

#ifndef _WIN32
// Symbolic links need a right on Windows that tests do not have.
// A file listed through a link first is shown, and diffed, under its own path, as the
// batch tool's diff names it, so that the diff applies.
TEST_F(PreviewJobTest, FileListedThroughALinkFirstIsShownUnderItsOwnPath) {
    std::filesystem::create_symlink("c.txt", temp / "to-c.txt");
    lists.files = {temp / "to-c.txt", temp / "c.txt"};
    const CPreviewResult result = Run();
    ASSERT_EQ(result.files.size(), 1u);
    EXPECT_EQ(result.files[0].strPath, temp / "c.txt");
    EXPECT_EQ(result.files[0].nChanges, 1u);
    EXPECT_EQ(result.DiffOf(result.files[0]),
              "--- a/c.txt\n+++ b/c.txt\n@@ -1 +1,2 @@\n+top\r\n x\r\n");
    EXPECT_EQ(result.nListed, 2u);
}
#endif

TEST_F(PreviewJobTest, CancelEndsItWithoutAResult) {
    bool cancelShownAtEnd = false;
    host.onRequest = [this, &cancelShownAtEnd](const std::string& request) {
        if (request == "started 1: Previewing files...") cancel = true;
        // Cancel shows from the start until the end.
        if (request.starts_with("finished")) cancelShownAtEnd = host.bCancelShown;
    };
    const CPreviewResult result = Run();
    EXPECT_TRUE(result.bCancelled);
    EXPECT_TRUE(result.files.empty());
    EXPECT_THAT(host.Lines("started"), ElementsAre("started 1: Previewing files..."));
    EXPECT_EQ(host.log.back(), "finished 1: Preview cancelled");
    EXPECT_TRUE(host.lastEnd.bStopped);
    EXPECT_TRUE(cancelShownAtEnd);
    EXPECT_EQ(host.status[kStatusEdits], "Preview cancelled");
    EXPECT_FALSE(host.bCancelShown);
    EXPECT_TRUE(host.bControlsEnabled);
}

}  // namespace
}  // namespace qf
