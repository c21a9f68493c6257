#include "engine/edit_job.h"

#include <algorithm>
#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/criterion.h"
#include "engine/file_edit_status.h"
#include "tests/support/file_facts.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

using ::testing::ElementsAre;

class EditJobTest : public ::testing::Test {
protected:
    void AddCriterion(const EditCriterion& criterion) {
        host.criteria.push_back({static_cast<unsigned>(criterion.kind), StorageText(criterion)});
    }
    std::string AddFile(const std::string& name, std::string_view content) {
        const std::string path = temp / name;
        test::WriteFile(path, content);
        host.files.push_back(path);
        return path;
    }
    void Run(bool showReport = true) {
        EditJob(host, {showReport, folders.JournalFolder(), 0, {}});
    }

    test::CScopedUserFolders folders;
    test::CTempFolder temp;
    test::CRecordingHost host;
};

TEST(EditSummaryText, SingularAndPluralForms) {
    EXPECT_EQ(EditSummaryText(1, 1), "1 change made in 1 file");
    EXPECT_EQ(EditSummaryText(1, 4), "1 change made in 4 files");
    EXPECT_EQ(EditSummaryText(0, 1), "0 changes made in 1 file");
    EXPECT_EQ(EditSummaryText(6, 3), "6 changes made in 3 files");
    EXPECT_EQ(EditSummaryText(0, 0), "0 changes made in 0 files");
}

TEST_F(EditJobTest, TwoCriteriaOverThreeFilesWithProgressOverTheFiles) {
    const auto a = AddFile("a.htm", "<p>old</p>\n");
    const auto b = AddFile("b.htm", "old\r\nold\r\n");
    const auto c = AddFile("c.htm", "x old");
    AddCriterion({CriterionKind::Replace, "old", "new"});
    AddCriterion({CriterionKind::AddToLineStart, "> ", ""});
    Run();

    EXPECT_EQ(test::ReadFile(a), "> <p>new</p>\r\n");
    EXPECT_EQ(test::ReadFile(b), "> new\r\n> new\r\n");
    EXPECT_EQ(test::ReadFile(c), "> x new\r\n");
    EXPECT_EQ(host.reportFiles, (std::vector<std::string>{a, b, c}));
    EXPECT_THAT(host.reportStatuses, ElementsAre(1, 1, 1, 1, 1, 1));
    EXPECT_THAT(host.reportEdits, ElementsAre(2, 4, 2));  // replacements and lines added
    // The requests after the lists were read, in order: the progress over the files,
    // which never starts again for a later criterion and ends at their number, then
    // the closing steps.
    const auto& log = host.log;
    const auto start = std::find(log.begin(), log.end(), "status 1: Editing files...");
    ASSERT_NE(start, log.end());
    const std::vector<std::string> progress = host.Lines("progress");
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), "progress 3");
    const std::vector<std::string> tail(log.end() - 6, log.end());
    EXPECT_THAT(tail, ElementsAre("enable 1", "status 1: 6 changes made in 3 files", "hide progress",
                                  "post report", "end busy cursor", "end editing"));
}

TEST_F(EditJobTest, OutcomesAndSummaryForMixedFiles) {
    AddFile("1.txt", "keep");
    AddFile("2.txt", "change me");
    AddFile("3.txt", "keep");
    const std::string gone = temp / "deleted.txt";
    host.files.push_back(gone);
    AddCriterion({CriterionKind::Replace, "change", "changed"});
    Run();
    EXPECT_EQ(host.Lines("status 1").back(), "status 1: 1 change made in 4 files");
    EXPECT_THAT(host.reportStatuses, ElementsAre(0, 1, 0, 2));
    EXPECT_TRUE(host.fileAccessMessages.empty());  // a missing file is no message
}

TEST_F(EditJobTest, NoFilesStillEndsAndReportsNoRows) {
    AddCriterion({CriterionKind::Replace, "a", "b"});
    Run();
    EXPECT_EQ(host.Lines("status 1").back(), "status 1: 0 changes made in 0 files");
    EXPECT_TRUE(host.bReportPosted);
    EXPECT_TRUE(host.reportFiles.empty());
    EXPECT_TRUE(host.Lines("progress").empty());
    EXPECT_EQ(host.log.back(), "end editing");
}

TEST_F(EditJobTest, WithoutReportFlagNothingIsHandedOver) {
    AddFile("1.txt", "nothing to replace");
    AddCriterion({CriterionKind::Replace, "absent", "b"});
    Run(false);
    EXPECT_EQ(host.Lines("status 1").back(), "status 1: 0 changes made in 1 file");
    EXPECT_FALSE(host.bReportPosted);
    EXPECT_TRUE(host.Lines("post report").empty());
}

// A file is edited once per run however often the list names it: the second entry
// is the same file as the first, which neither changes nor counts it again.
TEST_F(EditJobTest, DuplicatePathIsEditedOnceAndUnknownKindSkipped) {
    const auto path = AddFile("twice.txt", "body");
    host.files.push_back(path);
    host.criteria.push_back({9, "ignored"});
    AddCriterion({CriterionKind::AddToFileEnd, "END", ""});
    Run();
    EXPECT_EQ(test::ReadFile(path), "body\r\nEND");
    EXPECT_THAT(host.reportStatuses, ElementsAre(1, 5));
    EXPECT_THAT(host.reportSameAs, ElementsAre(0, 0));
    EXPECT_EQ(host.Lines("status 1").back(), "status 1: 1 change made in 2 files");
}

#ifndef _WIN32
// Symbolic links need a right on Windows that tests do not have.
// real/README with real/FAQ -> README and alias -> real, listed through the links
// first: the file is edited once, under real/README, the one path without a link.
TEST_F(EditJobTest, FileReachedByLinksIsEditedOnceUnderItsRealPath) {
    namespace fs = std::filesystem;
    test::MakeFolder(temp / "real");
    const auto real = AddFile("real/README", "one\n");
    fs::create_symlink("README", temp / "real/FAQ");
    fs::create_directory_symlink("real", temp / "alias");
    const auto other = AddFile("other.txt", "two\n");
    host.files = {temp / "alias/FAQ", temp / "alias/README", other, temp / "real/FAQ", real};
    AddCriterion({CriterionKind::AddToLineStart, "# ", ""});
    AddCriterion({CriterionKind::Replace, "one", "1"});
    Run();

    EXPECT_EQ(test::ReadFile(real), "# 1\r\n");
    EXPECT_EQ(test::ReadFile(other), "# two\r\n");
    EXPECT_EQ(fs::read_symlink(temp / "real/FAQ"), "README");
    EXPECT_THAT(host.reportStatuses, ElementsAre(5, 5, 1, 5, 1,    // the line additions
                                                 5, 5, 0, 5, 1));  // the replacement
    EXPECT_THAT(host.reportSameAs, ElementsAre(4, 4, 2, 4, 4));
    EXPECT_EQ(host.Lines("status 1").back(), "status 1: 3 changes made in 5 files");
}
#endif

TEST_F(EditJobTest, ListsChangedDuringTheRunDoNotChangeIt) {
    const auto a = AddFile("a.txt", "x");
    const auto b = AddFile("b.txt", "x");
    AddCriterion({CriterionKind::Replace, "x", "y"});
    AddCriterion({CriterionKind::Replace, "y", "z"});
    host.onRequest = [this](const std::string& request) {
        if (request == "progress 0") {
            host.files.clear();
            host.criteria.clear();
        }
    };
    Run();
    EXPECT_EQ(test::ReadFile(a), "z");
    EXPECT_EQ(test::ReadFile(b), "z");
    EXPECT_EQ(host.Lines("status 1").back(), "status 1: 4 changes made in 2 files");
}

TEST_F(EditJobTest, FileAccessFailureGoesThroughTheHostAndTheRunGoesOn) {
    const std::string missingFolder = temp / "gone/a.txt";
    host.files.push_back(missingFolder);
    const auto ok = AddFile("ok.txt", "a");
    AddCriterion({CriterionKind::AddToFileStart, "top", ""});
    Run();
    EXPECT_EQ(host.fileAccessMessages, std::vector<std::string>{missingFolder});
    EXPECT_EQ(host.fileAccessReasons, std::vector<std::string>{"No such file or directory"});
    EXPECT_EQ(test::ReadFile(ok), "top\r\na");
    EXPECT_THAT(host.reportStatuses, ElementsAre(2, 1));  // Not found, Updated
}

// Three files no one may write to, under four criteria of every kind: each file is
// told once, with the batch tool's reason, and the report calls it "Read only". With
// the box's check item left ticked only the first is told in a box and the end says
// how many there were; unticked, each is told.
TEST_F(EditJobTest, ReadOnlyFilesAreToldOnceEachAndReportedReadOnly) {
    const struct {
        const char* name;
        bool doNotStop;
        std::size_t boxes;
        std::vector<std::string> jobMessages;
    } cases[] = {
        {"do not stop", true, 1, {"job message: 3 files could not be edited: see the report."}},
        {"stop for each", false, 3, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.files.clear();
        host.criteria.clear();
        host.log.clear();
        host.fileAccessMessages.clear();
        host.fileAccessReasons.clear();
        host.bDoNotStopAnswer = c.doNotStop;
        std::vector<std::string> locked;
        for (const char* name : {"r1.htm", "ok.htm", "r2.htm", "r3.htm"}) {
            const std::string path = AddFile(std::string(c.name) + name, "old\n");
            if (name[0] == 'r') {
                test::MakeReadOnly(path);
                locked.push_back(path);
            }
        }
        AddCriterion({CriterionKind::Replace, "old", "new"});
        AddCriterion({CriterionKind::AddToLineStart, "> ", ""});
        AddCriterion({CriterionKind::AddToFileStart, "top", ""});
        AddCriterion({CriterionKind::AddToFileEnd, "end", ""});
        Run();

        EXPECT_EQ(host.fileAccessMessages,
                  std::vector<std::string>(locked.begin(), locked.begin() + c.boxes));
        EXPECT_EQ(host.fileAccessReasons, std::vector<std::string>(c.boxes, "no one may write to it"));
        EXPECT_EQ(host.Lines("job message"), c.jobMessages);
        EXPECT_EQ(host.Lines("status 1").back(), "status 1: 4 changes made in 4 files");
        for (std::size_t i : {0u, 2u, 3u})
            EXPECT_EQ(ReportStatus(host.reportStatuses, i, 4), FileEditStatus::ReadOnly) << i;
        EXPECT_EQ(ReportStatus(host.reportStatuses, 1, 4), FileEditStatus::Updated);
        EXPECT_EQ(test::ReadFile(locked[0]), "old\n");
    }
}

}  // namespace
}  // namespace qf
