// A large file's growing or shrinking Replace keeps only the replaced parts in its
// record: the moved bytes are made again from the file itself. The plan is taken only
// when every moved byte moves the one way; the former content comes back byte for
// byte from the new one; and a run of such files is kept small and undone exactly.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/content_edits.h"
#include "engine/kept_runs.h"
#include "engine/parallel_edit.h"
#include "engine/shifted_write.h"
#include "engine/undo_run.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

using test::ReadFile;
using test::WriteFile;

struct CHunk {
    std::uint64_t offset, length, newLength;
};

CHunkLog LogOf(const std::vector<CHunk>& hunks) {
    CHunkLog log;
    for (const CHunk& hunk : hunks) log.Add(hunk.offset, hunk.length, hunk.newLength);
    return log;
}

TEST(ShiftedPlanTest, TakenOnlyWhenNoByteMovesAgainstTheChange) {
    struct CCase {
        const char* name;
        std::vector<CHunk> hunks;
        std::uint64_t formerSize, newSize;
        bool taken;
        std::size_t parts;
    };
    const CCase cases[] = {
        {"growing", {{10, 3, 5}, {40, 3, 5}}, 100, 104, true, 2},
        {"shrinking", {{10, 3, 0}, {40, 3, 1}}, 100, 95, true, 2},
        {"insertions at line starts", {{0, 0, 2}, {5, 0, 2}, {11, 0, 2}}, 20, 26, true, 3},
        {"touching parts are one", {{10, 3, 5}, {13, 2, 2}}, 100, 102, true, 1},
        {"grows, then shrinks below where it began", {{10, 1, 2}, {20, 5, 1}, {30, 1, 10}}, 100, 106, false, 0},
        {"shrinks, then grows past where it began", {{10, 5, 1}, {20, 1, 8}, {30, 5, 0}}, 100, 94, false, 0},
        {"the same size", {{10, 3, 5}, {40, 5, 3}}, 100, 100, false, 0},
        {"sizes that do not add up", {{10, 3, 5}}, 100, 103, false, 0},
        {"a part past the end", {{98, 3, 5}}, 100, 102, false, 0},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        CHunkLog log = LogOf(c.hunks);
        CChangePlan plan;
        EXPECT_EQ(MakeShiftedPlan(log, c.formerSize, c.newSize, 4096, plan), c.taken);
        if (!c.taken) continue;
        EXPECT_TRUE(plan.bShifted);
        EXPECT_EQ(plan.ranges.size(), c.parts);
        EXPECT_TRUE(PlausibleShiftedPlan(plan, c.formerSize, c.newSize));
    }
}

// A log whose first parts lie very close together gives up at once, and so does one
// of more parts than can pay for a content of its size; either keeps no memory. One of
// parts far enough apart goes on.
TEST(ShiftedPlanTest, ALogOfPartsCloseTogetherGivesUp) {
    const struct {
        std::uint64_t gap;  // between one part and the next
        bool reserved;      // the log's room was made for the content the parts lie in
        bool usable;
    } cases[] = {
        {10, false, false},
        {1000, false, true},
        // Past the first parts, the number of parts for the content's size tells.
        {CHunkLog::kProbeGap + 10, false, true},
        {CHunkLog::kProbeGap + 10, true, false},
        {CHunkLog::kLeastGap, true, true},
    };
    constexpr std::uint64_t kParts = 2 * CHunkLog::kProbeParts;
    for (const auto& c : cases) {
        CHunkLog log;
        if (c.reserved) log.ReserveFor(kParts * c.gap);
        for (std::uint64_t i = 0; i < kParts; ++i) log.Add(i * c.gap, 3, 5);
        EXPECT_EQ(log.bUsable, c.usable) << c.gap;
        EXPECT_EQ(log.ranges.size(), log.bUsable ? kParts : 0u) << c.gap;
        if (!log.bUsable) {
            EXPECT_EQ(log.ranges.capacity(), 0u) << c.gap;
        }
    }
}

// Random contents with random growing (or shrinking) replacements: every range of the
// former content comes back from the new one and the replaced parts.
TEST(ShiftedPlanTest, TheFormerContentComesBackFromTheNewOne) {
    std::mt19937 random(20261217);
    for (int round = 0; round < 200; ++round) {
        const bool growing = round % 2 == 0;
        std::string former(1 + random() % 3000, '\0');
        for (char& c : former) c = static_cast<char>('a' + random() % 26);
        CHunkLog log;
        std::string fresh, kept;
        std::uint64_t at = 0;
        while (at < former.size()) {
            const std::uint64_t gap = random() % 200;
            if (at + gap > former.size()) break;
            fresh.append(former, at, gap);
            at += gap;
            const std::uint64_t length = std::min<std::uint64_t>(random() % 6, former.size() - at);
            const std::uint64_t newLength = growing ? length + random() % 5 : length - std::min<std::uint64_t>(length, random() % 5);
            log.Add(at, length, newLength);
            kept.append(former, at, length);
            fresh.append(newLength, '#');
            at += length;
        }
        fresh.append(former, at);
        CChangePlan plan;
        if (!MakeShiftedPlan(log, former.size(), fresh.size(), 64, plan)) continue;  // no size change
        // Merged parts keep their former bytes in order: the kept bytes are the same.
        const CFormerFromNew rebuild(plan, former.size(), fresh.size(), kept);
        std::string back(former.size(), '\0');
        ASSERT_TRUE(rebuild.Copy(fresh, plan.ranges.front().offset, former.size(),
                                 back.data() + plan.ranges.front().offset));
        back.replace(0, plan.ranges.front().offset, former, 0, plan.ranges.front().offset);
        ASSERT_EQ(back, former) << "round " << round;
        // Any piece alone, as a rollback asks for one chunk at a time.
        const std::uint64_t begin = random() % former.size();
        const std::uint64_t end = begin + random() % (former.size() - begin + 1);
        std::string piece(end - begin, '\0');
        ASSERT_TRUE(rebuild.Copy(fresh, begin, end, piece.data()));
        EXPECT_EQ(piece, former.substr(begin, end - begin)) << "round " << round;
    }
}

TEST(ShiftedPlanTest, ChunksCoverTheChangedPartInWritingOrder) {
    CHunkLog grow = LogOf({{1000, 10, 5000}});
    CChangePlan plan;
    ASSERT_TRUE(MakeShiftedPlan(grow, 10000, 14990, 4096, plan));
    const CShiftLayout growing(plan, 10000, 14990);
    // From the new end backwards; the first chunk starts a chunk before the former end.
    ASSERT_EQ(growing.Count(), 3u);
    EXPECT_EQ(growing.Chunk(0).offset, 10000u - 4096u);
    EXPECT_EQ(growing.Chunk(0).offset + growing.Chunk(0).length, 14990u);
    EXPECT_EQ(growing.FormerPart(0).length, 4096u);
    EXPECT_EQ(growing.Chunk(2).offset, 1000u);
    for (std::uint64_t c = 1; c < growing.Count(); ++c)
        EXPECT_EQ(growing.Chunk(c).offset + growing.Chunk(c).length, growing.Chunk(c - 1).offset);

    CHunkLog shrink = LogOf({{1000, 5000, 10}});
    ASSERT_TRUE(MakeShiftedPlan(shrink, 10000, 5010, 4096, plan));
    const CShiftLayout shrinking(plan, 10000, 5010);
    // From the first change forwards, to the new end.
    ASSERT_EQ(shrinking.Count(), 1u);
    EXPECT_EQ(shrinking.Chunk(0).offset, 1000u);
    EXPECT_EQ(shrinking.Chunk(0).length, 4010u);
}

// Large files through a kept run: growing, shrinking and pattern edits are written
// with their replaced parts alone in the record, an edit that moves bytes both ways or
// of UTF-16 text with its whole tail; each file ends with the exact bytes, and the
// undo puts every former byte back.
TEST(ShiftedRunTest, LargeMovingEditsAreKeptSmallAndUndoneExactly) {
    test::CScopedUserFolders folders;
    test::CTempFolder temp;
    const std::string state = folders.JournalFolder();
    const std::string line = "a colour, the old name, 2024: " + std::string(4000, '.') + "\n";
    std::string big;
    while (big.size() < (std::size_t{5} << 20)) big += line;
    // "color" matched many times a line but replaced by itself: only "colour" changes.
    std::string same;
    while (same.size() < (std::size_t{5} << 20))
        same += std::string(400, 'x') + " colour color color color color color color color\n";
    const std::vector<std::string> files = {temp / "grow.txt", temp / "shrink.txt", temp / "both.txt",
                                            temp / "same.txt"};
    const std::vector<std::string> former = {big, big, "x" + big, same};
    for (std::size_t i = 0; i < files.size(); ++i) WriteFile(files[i], former[i]);

    struct CRun {
        std::vector<std::string> files;
        std::vector<EditCriterion> edits;
        std::uint64_t ledgerAtLeast, ledgerAtMost;  // bytes the kept run's ledgers take
    };
    constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
    const CRun runs[] = {
        // The replaced parts and two slots of a MiB, against 5 MiB of tail.
        {{files[0]}, {{CriterionKind::Replace, "colour", "colours"}}, 0, 3 * kMiB},
        {{files[1]},
         {{CriterionKind::Replace, R"((\w+) name, (\d+))", "$2", CMatchOptions{true, true, false}}},
         0,
         3 * kMiB},
        // "colour" shrinks and "old " grows: bytes move both ways, so the tail is kept.
        {{files[2]},
         {{CriterionKind::Replace, "(colo)ur|(old )", "$2$2$2", CMatchOptions{true, true, false}}},
         5 * kMiB,
         6 * kMiB},
        // A match replaced by its own bytes is no replaced part: the parts that change
        // lie far enough apart to be kept alone.
        {{files[3]}, {{CriterionKind::Replace, "colou?r", "color", CMatchOptions{true, true, false}}}, 0, 3 * kMiB},
        // Long replaced parts would be held in memory beside both contents: a quarter
        // of the file here, so the tail is kept.
        {{files[0]},
         {{CriterionKind::Replace, R"(\.{1000}\n)", std::string(999, '.') + "\n", CMatchOptions{true, true, false}}},
         4 * kMiB,
         6 * kMiB},
    };
    for (const CRun& run : runs) {
        SCOPED_TRACE(run.files.front());
        std::string expected = ReadFile(run.files.front());
        for (const EditCriterion& edit : run.edits) {
            CByteBuffer out;
            ASSERT_EQ(ApplyCriterion(edit, expected, out, LineBreaks::File), CriterionResult::Changed);
            expected.assign(out.view());
        }
        const std::string before = ReadFile(run.files.front());
        CRunKeeper keeper(state, {temp.path(), run.edits, {}}, true, {});
        CEditRunOptions options;
        options.nWorkers = 2;
        options.lineBreaks = LineBreaks::File;
        options.strJournalFolder = state;
        options.ledgerRun = keeper.LedgerRun();
        const CEditRunResult result = RunEdits(run.files, run.edits, options, {});
        ASSERT_EQ(keeper.End(), "");
        EXPECT_EQ(result.statuses, std::vector<unsigned>{static_cast<unsigned>(FileEditStatus::Updated)});
        EXPECT_TRUE(ReadFile(run.files.front()) == expected);

        std::uint64_t ledgers = 0;
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(state) / "runs" / keeper.RunId()))
            if (entry.path().extension() == ".ledger") ledgers += entry.file_size();
        EXPECT_GE(ledgers, run.ledgerAtLeast);
        EXPECT_LE(ledgers, run.ledgerAtMost);

        const CUndoResult undone = UndoRun(state, keeper.RunId(), {}, {});
        EXPECT_EQ(undone.status, UndoStatus::Done) << undone.strMessage;
        EXPECT_TRUE(ReadFile(run.files.front()) == before);
    }
}

}  // namespace
}  // namespace qf
