// A rewrite that fails or is killed at any step loses nothing: the file keeps its
// former content (or, once complete, its new one), its inode, mode and links.

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/journal.h"
#include "tests/engine/edit_session_fixture.h"
#include "tests/support/file_facts.h"
#include "tests/support/killed_child.h"

namespace qf {
namespace {

using test::EditSessionTest;
using Status = FileEditStatus;

const std::string kOld = "first line with old text\nsecond line with old text\n";
const std::string kShrunk = "first line with X\nsecond line with X\n";
const std::string kGrown =
    "first line with much longer new text\nsecond line with much longer new text\n";

const std::string kLonger = "much longer new text";

// Fails the first time the operation comes, and only then.
FileOpHook FailOnce(FileOp failing) {
    return [failing, done = false](FileOp op) mutable {
        if (op != failing || done) return true;
        done = true;
        return false;
    };
}

struct FaultCase {
    const char* name;
    FileOp failing;
    std::string replacement;  // "X" shrinks the file, the long text grows it
    Status status;
    bool endsNew;             // the new content stays (a failing close)
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class FaultTest : public EditSessionTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultTest, FailedStepLeavesTheFormerContentAndTheFileItself) {
    const FaultCase& c = GetParam();
    const std::string path = File("page.txt", kOld);
    std::filesystem::permissions(path, std::filesystem::perms::group_read, std::filesystem::perm_options::remove);
    std::filesystem::create_hard_link(path, temp / "hard-link.txt");
    const test::CFileFacts before = test::FactsOf(path);

    SetFileOpHook(FailOnce(c.failing));
    EXPECT_EQ(session.ReplaceInFile(path, "old text", c.replacement), c.status);
    SetFileOpHook({});

    const bool told = c.status != Status::Updated || c.failing == FileOp::Close;
    EXPECT_EQ(messages, told ? std::vector<std::string>{path} : std::vector<std::string>{});
    const std::string expected = !c.endsNew ? kOld : c.replacement == "X" ? kShrunk : kGrown;
    EXPECT_EQ(test::ReadFile(path), expected);
    EXPECT_EQ(test::FactsOf(path), before);
    EXPECT_EQ(before.links, 2u);
    // Nothing is left for a later start to play back.
    EXPECT_TRUE(PlayBackJournal(folders.JournalFolder()).empty());
    EXPECT_EQ(test::ReadFile(path), expected);
}

INSTANTIATE_TEST_SUITE_P(
    EveryStep, FaultTest,
    ::testing::Values(
        FaultCase{"Size", FileOp::Size, "X", Status::Unchanged, false},
        FaultCase{"Read", FileOp::Read, "X", Status::Unchanged, false},
        FaultCase{"JournalWrite", FileOp::JournalWrite, "X", Status::Unchanged, false},
        // Whether the file is still as it was read cannot be told: it is left alone.
        FaultCase{"Check", FileOp::Check, "X", Status::Unchanged, false},
        FaultCase{"Reserve", FileOp::Reserve, kLonger, Status::Unchanged, false},
        FaultCase{"WriteGrowing", FileOp::Write, kLonger, Status::Unchanged, false},
        FaultCase{"WriteShrinking", FileOp::Write, "X", Status::Unchanged, false},
        FaultCase{"CutShrinking", FileOp::Truncate, "X", Status::Unchanged, false},
        // A growing file needs no cut at all.
        FaultCase{"CutGrowing", FileOp::Truncate, kLonger, Status::Updated, true},
        FaultCase{"JournalMark", FileOp::JournalMark, "X", Status::Unchanged, false},
        FaultCase{"CloseAfterWrite", FileOp::Close, "X", Status::Updated, true},
        FaultCase{"CloseGrowing", FileOp::Close, kLonger, Status::Updated, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Fails the operation the n-th time it comes, and only then.
FileOpHook FailAt(FileOp failing, int n) {
    return [failing, n, seen = 0](FileOp op) mutable { return op != failing || ++seen != n; };
}

// A large file is read in place, so its view shows what the edit wrote: a rollback
// puts back the former bytes the ledger keeps, whichever write or step failed.
TEST_F(EditSessionTest, LargeFilesRollBackToTheirExactFormerBytes) {
    std::string large(std::size_t{6} << 20, '\0');
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>('a' + i * 7 % 26);
    large.replace(100, 8, "old text");
    large.replace(std::size_t{3} << 20, 8, "old text");
    const struct {
        const char* name;
        std::string replacement;
        FileOp failing;
        int occurrence;
    } cases[] = {
        // Same length: two writes far apart; the second fails after the first landed.
        {"same length", "new text", FileOp::Write, 2},
        {"growing", kLonger, FileOp::JournalMark, 1},
        {"shrinking", "X", FileOp::Truncate, 1},
        // Moving edits written chunk by chunk, made from the former content as they go:
        // a write fails with chunks written before it and one perhaps half written.
        {"growing, a write fails halfway", kLonger, FileOp::Write, 4},
        {"shrinking, a write fails halfway", "X", FileOp::Write, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = File("large.txt", large);
        messages.clear();
        SetFileOpHook(FailAt(c.failing, c.occurrence));
        EXPECT_EQ(session.ReplaceInFile(path, "old text", c.replacement), Status::Unchanged);
        SetFileOpHook({});
        EXPECT_EQ(messages, std::vector<std::string>{path});
        EXPECT_TRUE(test::ReadFile(path) == large);
        EXPECT_TRUE(PlayBackJournal(folders.JournalFolder()).empty());
    }
}

TEST_F(EditSessionTest, AdditionsRollBackToo) {
    const std::string lines = File("lines.txt", "a\nb\n");
    const std::string whole = File("whole.txt", "a\nb\n");
    SetFileOpHook(FailOnce(FileOp::Write));
    EXPECT_EQ(session.AddToEveryLine(lines, ">", true), Status::Unchanged);
    SetFileOpHook(FailOnce(FileOp::JournalMark));
    EXPECT_EQ(session.AddToFile(whole, ">", false), Status::Unchanged);
    SetFileOpHook({});
    EXPECT_EQ(test::ReadFile(lines), "a\nb\n");
    EXPECT_EQ(test::ReadFile(whole), "a\nb\n");
    EXPECT_EQ(messages, (std::vector<std::string>{lines, whole}));
}

TEST_F(EditSessionTest, FailedRollBackIsRestoredAtTheNextStart) {
    const std::string path = File("page.txt", kOld);
    {
        CEditSession worker(nullptr, folders.JournalFolder());
        // The new content is written whole, then marking it done fails, and so does
        // every later write: the rollback cannot put the former content back.
        SetFileOpHook([writes = 0](FileOp op) mutable {
            if (op == FileOp::Write) return ++writes == 1;
            return op != FileOp::JournalMark;
        });
        EXPECT_EQ(worker.ReplaceInFile(path, "old text", kLonger), Status::Failed);
        SetFileOpHook({});
        EXPECT_NE(test::ReadFile(path), kOld);
        // A second file of the same run appends its own record: the first one stays.
        const std::string other = File("other.txt", kOld);
        EXPECT_EQ(worker.ReplaceInFile(other, "old text", "X"), Status::Updated);
        // The worker still holds its ledger; a start meanwhile leaves it alone.
        EXPECT_TRUE(PlayBackJournal(folders.JournalFolder()).empty());
    }
    const std::vector<CPlaybackNotice> notices = PlayBackJournal(folders.JournalFolder());
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].kind, CPlaybackNotice::Kind::Restored);
    EXPECT_EQ(notices[0].strPath, path);
    EXPECT_EQ(test::ReadFile(path), kOld);
    EXPECT_EQ(test::ReadFile(temp / "other.txt"), kShrunk);
    EXPECT_TRUE(std::filesystem::is_empty(folders.JournalFolder()));  // no former content left
}

TEST_F(EditSessionTest, UnwritableJournalMeansNoEdit) {
    test::WriteFile(folders.StateHome(), "a file where the state folder should be");
    const std::string path = File("page.txt", kOld);
    EXPECT_EQ(session.ReplaceInFile(path, "old", "new"), Status::Unchanged);
    EXPECT_EQ(messages, std::vector<std::string>{path});
    EXPECT_EQ(test::ReadFile(path), kOld);
}

// A child process edits a file and is killed at a chosen step; the next start plays
// back its journal.
struct KillCase {
    const char* name;
    FileOp killedAt;
    std::string replacement;
    std::string afterPlayback;
    bool restored;
};

void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

// Arguments: the file, the journal folder, the replacement of "old text".
const test::CChildWork kReplace("replace-old-text", [](const std::vector<std::string>& args) {
    CEditSession worker(nullptr, args[1]);
    worker.ReplaceInFile(args[0], "old text", args[2]);
});

class KillTest : public EditSessionTest, public ::testing::WithParamInterface<KillCase> {};

TEST_P(KillTest, PlaybackLeavesFormerOrNewContent) {
    const KillCase& c = GetParam();
    const std::string path = File("page.txt", kOld);
    ASSERT_TRUE(test::RunChildKilledAt("replace-old-text", {path, folders.JournalFolder(), c.replacement},
                                       c.killedAt));

    const auto notices = PlayBackJournal(folders.JournalFolder());
    EXPECT_EQ(test::ReadFile(path), c.afterPlayback);
    std::vector<std::string> restored;
    for (const CPlaybackNotice& notice : notices) restored.push_back(PlaybackNoticeText(notice));
    EXPECT_EQ(restored, c.restored ? std::vector<std::string>{RestoredFileText(path)}
                                   : std::vector<std::string>{});
    EXPECT_TRUE(PlayBackJournal(folders.JournalFolder()).empty());  // played back once
}

INSTANTIATE_TEST_SUITE_P(
    Steps, KillTest,
    ::testing::Values(
        KillCase{"BeforeJournal", FileOp::JournalWrite, "X", kOld, false},
        KillCase{"BeforeWrite", FileOp::Write, "X", kOld, false},
        KillCase{"ShrunkBeforeCut", FileOp::Truncate, "X", kOld, true},
        KillCase{"GrownBeforeMarkDone", FileOp::JournalMark, kLonger, kGrown, false},
        KillCase{"BeforeMarkDone", FileOp::JournalMark, "X", kShrunk, false},
        KillCase{"BeforeClose", FileOp::Close, "X", kShrunk, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qf
