// Large files of a lone plain Replace go two at a time when each makes its new content
// as it writes it; one that must build its content in memory goes alone. Whatever the
// order they meet in, each file ends with exactly the bytes one at a time gives, and
// the run is undone exactly.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content_edits.h"
#include "engine/file_edits.h"
#include "engine/journal.h"
#include "engine/kept_runs.h"
#include "engine/large_file_turns.h"
#include "engine/parallel_edit.h"
#include "engine/undo_run.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

using test::ReadFile;
using test::WriteFile;

// The turns as two large files meet: the second starts once the first goes on without
// building; a build asked for with another under way is refused and ends going beside
// for the run; a file alone may build.
TEST(LargeFileTurnsTest, ABuildGoesAloneAndEndsGoingBeside) {
    CLargeFileTurns turns(true);
    {
        CLargeFileTurns::CTurn first(turns), second(turns);
        ASSERT_TRUE(first.Beside());
        EXPECT_FALSE(first.Crowded());
        first.GoesBeside();  // else the second would wait here
        ASSERT_TRUE(second.Beside());
        EXPECT_TRUE(second.Crowded());
        EXPECT_FALSE(second.MayBuild());  // the first is under way
        second.Leave();
        EXPECT_TRUE(first.MayBuild());  // alone now
        EXPECT_TRUE(first.MayBuild());
    }
    CLargeFileTurns::CTurn later(turns);
    EXPECT_FALSE(later.Beside());  // large files go alone for the rest of the run
    later.Alone();
    EXPECT_TRUE(later.MayBuild());

    CLargeFileTurns alone(false);
    CLargeFileTurns::CTurn turn(alone);
    EXPECT_FALSE(turn.Beside());
}

std::string Lines(std::size_t bytes, std::string_view line) {
    std::string text;
    while (text.size() < bytes) text += line;
    return text;
}

// A session told it may not build gives up a large file whose new content it would
// build, untouched and untold; a file whose content is made as it is written goes on.
TEST(LargeFileTurnsTest, AFileThatMayNotBuildIsGivenUpUntouched) {
    test::CScopedUserFolders folders;
    test::CTempFolder temp;
    std::vector<std::string> told;
    CEditSession session([&told](const std::string& path, const std::string&) { told.push_back(path); },
                         folders.JournalFolder());
    session.SetLargeFileTurn({[] { return false; }, [] {}, false});
    const std::string lines = Lines(std::size_t{6} << 20, "an old line of text\n");
    // The text near the end: a record of the replaced parts would cost more than the
    // tail, so the new content is built.
    const std::string nearEnd = lines + "old\n";
    const std::string mid = lines.substr(0, lines.size() / 2) + "old\n" + lines.substr(lines.size() / 2);
    const struct {
        const char* name;
        std::string former;
        std::string replacement;
        bool abandoned;
    } cases[] = {
        {"built: a change near the end", nearEnd, "older", true},
        {"built: the same length", mid, "new", true},
        {"made as written", mid, "older", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = temp / "large.txt";
        WriteFile(path, c.former);
        told.clear();
        const FileEditStatus status = session.ReplaceInFile(path, "old\n", c.replacement + "\n");
        EXPECT_EQ(session.Abandoned(), c.abandoned);
        EXPECT_TRUE(told.empty());
        if (c.abandoned) {
            EXPECT_EQ(status, FileEditStatus::Unchanged);
            EXPECT_TRUE(ReadFile(path) == c.former);
            EXPECT_TRUE(PlayBackJournal(folders.JournalFolder()).empty());
        } else {
            EXPECT_EQ(status, FileEditStatus::Updated);
            std::string expected = c.former;
            expected.replace(expected.find("old\n", lines.size() / 2 - 100), 4, c.replacement + "\n");
            EXPECT_TRUE(ReadFile(path) == expected);
        }
    }
}

// A run of large files of both kinds, two workers: every file ends as edited alone,
// the outcomes come in list order, and the undo puts every byte back.
TEST(LargeFileTurnsTest, LargeFilesOfBothKindsEndAsEditedAlone) {
    test::CScopedUserFolders folders;
    test::CTempFolder temp;
    const std::string state = folders.JournalFolder();
    const std::string lines = Lines(std::size_t{5} << 20, "a colour line of text\n");
    const std::vector<std::string> formers = {
        "colour at the start\n" + lines,                                // made as written
        lines + "colour at the end\n",                                  // built
        lines.substr(0, 1000) + "colour\n" + lines,                     // made as written
        "\xFF\xFE" + std::string("c\0o\0l\0o\0u\0r\0", 12) + std::string(std::size_t{5} << 20, 'x'),  // UTF-16: built
        Lines(std::size_t{5} << 20, "colour colour colour colour\n"),   // parts too close: built
    };
    const std::vector<EditCriterion> edits = {{CriterionKind::Replace, "colour", "color"}};
    std::vector<std::string> files, expected;
    for (std::size_t i = 0; i < formers.size(); ++i) {
        files.push_back(temp / ("large" + std::to_string(i) + ".txt"));
        WriteFile(files.back(), formers[i]);
        CByteBuffer out;
        ASSERT_EQ(ApplyCriterion(edits[0], formers[i], out, LineBreaks::File), CriterionResult::Changed);
        expected.emplace_back(out.view());
    }
    CRunKeeper keeper(state, {temp.path(), edits, {}}, true, {});
    CEditRunOptions options;
    options.nWorkers = 2;
    options.lineBreaks = LineBreaks::File;
    options.strJournalFolder = state;
    options.ledgerRun = keeper.LedgerRun();
    std::vector<std::size_t> order;
    CEditRunEvents events;
    events.fileDone = [&order](const CFileDone& done) { order.push_back(done.nIndex); };
    const CEditRunResult result = RunEdits(files, edits, options, events);
    ASSERT_EQ(keeper.End(), "");
    EXPECT_EQ(result.statuses, std::vector<unsigned>(files.size(), static_cast<unsigned>(FileEditStatus::Updated)));
    EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
    for (std::size_t i = 0; i < files.size(); ++i) EXPECT_TRUE(ReadFile(files[i]) == expected[i]) << files[i];

    const CUndoResult undone = UndoRun(state, keeper.RunId(), {}, {});
    EXPECT_EQ(undone.status, UndoStatus::Done) << undone.strMessage;
    for (std::size_t i = 0; i < files.size(); ++i) EXPECT_TRUE(ReadFile(files[i]) == formers[i]) << files[i];
}

}  // namespace
}  // namespace qf
