// The window's undo as a job: what it tells its host from the start to the report, and
// the window it leaves, for an undo that puts everything back, one that meets a file
// changed since, and one cancelled before its first file.

#include "engine/undo_job.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "engine/edit_job.h"
#include "engine/kept_runs.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

using ::testing::ElementsAre;
using Lines = std::vector<std::string>;

TEST(UndoJobTest, TellsItsStartProgressAndEndThenTheReport) {
    const struct {
        const char* name;
        bool changeBSince;  // b.txt is written again after the run
        bool cancel;        // Cancel is pressed as the undo starts
        const char* status;
        bool stopped;
        const char* message;  // with "<b>" for the path of b.txt
        Lines contents;       // a.txt and b.txt after the undo
        std::vector<unsigned> reportStatuses;
    } cases[] = {
        {"everything back", false, false, "Run undone: 2 files put back", false, "",
         {"old\n", "old\n"}, {1, 1}},
        {"a file changed since", true, false, "Undone: 1 back, 1 left", false,
         "Run undone: 1 file put back, 1 file left as it is.\n"
         "<b>: left as it is: it has changed since the run",
         {"old\n", "mine\n"}, {1, 0}},
        {"cancelled at once", false, true, "Undo cancelled: 0 files back", true,
         "Run undone: 0 files put back (cancelled before the end).",
         {"new\n", "new\n"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CScopedUserFolders folders;
        test::CTempFolder temp;
        const std::string a = temp / "a.txt", b = temp / "b.txt";
        test::WriteFile(a, "old\n");
        test::WriteFile(b, "old\n");
        test::CRecordingHost editHost;
        CEditJobOptions editOptions{false, folders.JournalFolder(), 0, {}, LineBreaks::File};
        EditJob(editHost, editOptions, {{a, b}, {{CriterionKind::Replace, "old", "new"}}});
        ASSERT_EQ(test::ReadFile(b), "new\n");
        if (c.changeBSince) test::WriteFile(b, "mine\n");
        CKeptRun run;
        ASSERT_TRUE(NewestKeptRun(folders.JournalFolder(), run));

        std::atomic<bool> cancel{false};
        test::CRecordingHost host;
        bool cancelShownAtEnd = false;
        host.onRequest = [&](const std::string& request) {
            if (c.cancel && request.starts_with("started")) cancel = true;
            if (request.starts_with("finished")) cancelShownAtEnd = host.bCancelShown;
        };
        UndoJob(host, {true, folders.JournalFolder(), run.strId, {}, &cancel});

        EXPECT_EQ(test::ReadFile(a), c.contents[0]);
        EXPECT_EQ(test::ReadFile(b), c.contents[1]);
        std::string message = c.message;
        if (const auto at = message.find("<b>"); at != std::string::npos) message.replace(at, 3, b);
        Lines expected{"started 1: Undoing the last run...", std::string("finished 1: ") + c.status};
        if (!message.empty()) expected.push_back("job message: " + message);
        if (!c.reportStatuses.empty()) expected.push_back("post report");
        Lines events, progress;
        for (const std::string& line : host.log)
            (line.starts_with("progress ") ? progress : events).push_back(line);
        EXPECT_EQ(events, expected);
        // Every file checked, then written back: the progress ends at twice their number.
        if (c.cancel) {
            EXPECT_THAT(progress, ElementsAre());
        } else {
            ASSERT_FALSE(progress.empty());
            EXPECT_EQ(progress.back(), "progress 4");
            EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
            EXPECT_EQ(std::find(host.log.begin(), host.log.end(), progress.front()) - host.log.begin(), 1);
        }
        EXPECT_EQ(host.lastEnd.bStopped, c.stopped);
        EXPECT_EQ(host.lastEnd.bReportFollows, !c.reportStatuses.empty());
        EXPECT_EQ(host.status[kStatusEdits], c.status);
        EXPECT_TRUE(cancelShownAtEnd);
        EXPECT_FALSE(host.bCancelShown);
        EXPECT_TRUE(host.bControlsEnabled);
        if (!c.reportStatuses.empty()) {
            EXPECT_THAT(host.reportFiles, ElementsAre(a, b));  // in path order
            EXPECT_EQ(host.reportStatuses, c.reportStatuses);
        }
    }
}

}  // namespace
}  // namespace qf
