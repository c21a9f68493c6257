// Every state a kill can leave an edit in, checked against the one promise: after the
// next start, every byte that a user or a finished edit put on disk is still in the
// file or in a copy that the start reported, and no file is left half written.
//
// A child process runs the edit and is killed before its n-th file operation, for
// every n; a kill before a write also yields states with part of that write done.
// Each state is then left as it is, or gets a line appended by the user, or has its
// file replaced by a new one, or by a new file holding the same bytes (an editor that
// saves by writing a new file and renaming it over), or is played back from another
// working folder, or finds its file absent (a disk not mounted) at one start and back
// at the next.


#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "engine/change_ranges.h"
#include "engine/file_edits.h"
#include "engine/journal.h"
#include "engine/shifted_write.h"
#include "platform/fault_seam.h"
#include "tests/support/killed_child.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

using test::ReadFile;
using test::WriteFile;

constexpr std::string_view kUserLine = "a line the user added after the crash\n";
constexpr std::string_view kNewFile = "a new file the user put at the same path\n";

std::string Repeat(std::string_view text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

struct CFileEdit {
    std::string strName;
    std::string strFormer;
    std::string strNew;  // what the criterion makes of it
};

struct CScenario {
    const char* name;
    EditCriterion criterion;
    std::vector<CFileEdit> files;
    bool bFailCuts = false;  // every cut fails: the rollback of a shrinking edit fails
    bool bShifted = false;   // written as a large file's moving edit is, in small chunks
    bool bFailMarks = false; // every done mark fails: the edit is rolled back after its write

    bool Fails() const { return bFailCuts || bFailMarks; }
};

// The chunk of the shifted scenarios: small, so that a file of a few KiB takes many.
constexpr std::uint64_t kShiftChunk = 4096;

enum class After { Nothing, UserAppends, NewFileAtPath, OtherWorkingFolder, SavedOver, Absent };
constexpr After kAfters[] = {After::Nothing,   After::UserAppends, After::NewFileAtPath,
                             After::OtherWorkingFolder, After::SavedOver, After::Absent};

const CScenario* FindScenario(const std::string& name);

// Arguments: the scenario's name, the folder of its files, the journal folder.
const test::CChildWork kEditScenario("crash-state-edit", [](const std::vector<std::string>& args) {
    const CScenario& scenario = *FindScenario(args[0]);
    CEditSession session(nullptr, args[2]);
    if (scenario.bShifted) session.SetShiftedWrites(0, kShiftChunk, false);
    for (const CFileEdit& file : scenario.files) session.Apply(scenario.criterion, args[1] + file.strName);
});

// Runs the scenario's edits in a child; with 'killBefore' >= 0 the child is killed
// before that file operation. Returns the operations that ran, or nothing when killed.
std::vector<FileOp> RunChild(const CScenario& scenario, const std::string& root,
                             const std::string& journal, int killBefore) {
    std::vector<FileOp> failing;
    if (scenario.bFailCuts) failing.push_back(FileOp::Truncate);
    if (scenario.bFailMarks) failing.push_back(FileOp::JournalMark);
    return test::RunKilledChild("crash-state-edit", {scenario.name, root, journal}, killBefore, failing);
}

void PrintTo(const CScenario& scenario, std::ostream* os) { *os << scenario.name; }

// The ranges the edit of 'file' writes its new bytes to, in the order it writes them.
std::vector<CChangeRange> WriteOrder(const CScenario& scenario, const CFileEdit& file) {
    if (!scenario.bShifted) return WriteSpans(PlanChanges(file.strFormer, file.strNew));
    CHunkLog log;
    CByteBuffer out;
    std::size_t edits = 0;
    ApplyCriterion(scenario.criterion, file.strFormer, out, edits, LineBreaks::CrLf, log);
    CChangePlan plan;
    if (!MakeShiftedPlan(log, file.strFormer.size(), file.strNew.size(), kShiftChunk, plan)) {
        ADD_FAILURE() << scenario.name << " is not written as a shifted edit";
        return {};
    }
    const CShiftLayout layout(plan, file.strFormer.size(), file.strNew.size());
    std::vector<CChangeRange> chunks;
    for (std::uint64_t c = 0; c < layout.Count(); ++c) chunks.push_back(layout.Chunk(c));
    return chunks;
}

class CrashStateTest : public ::testing::TestWithParam<CScenario> {
protected:
    // One state: the scenario killed before operation 'n', then, for a kill before a
    // write of a span of the first file, 'partial' bytes of that span written.
    void CheckState(int n, std::uint64_t partial, After after) {
        const CScenario& scenario = GetParam();
        test::CScopedUserFolders folders;
        test::CTempFolder temp;
        for (const CFileEdit& file : scenario.files) WriteFile(temp / file.strName, file.strFormer);
        const bool killed = RunChild(scenario, temp.path(), folders.JournalFolder(), n).empty();

        const CFileEdit& first = scenario.files.front();
        if (partial) {
            // The kill came in the middle of a write of the first file's new bytes.
            const std::string state = ReadFile(temp / first.strName);
            const std::vector<CChangeRange> spans = WriteOrder(scenario, first);
            std::string partly = state;
            for (const CChangeRange& span : spans) {
                // The first span not written yet gets 'partial' bytes.
                const std::string_view fresh = RangeBytes(first.strNew, span);
                if (partly.compare(span.offset, fresh.size(), fresh) == 0) continue;
                const std::size_t count = std::min<std::size_t>(partial, fresh.size() - 1);
                if (partly.size() < span.offset + count) partly.resize(span.offset + count);
                partly.replace(span.offset, count, fresh.substr(0, count));
                break;
            }
            if (partly == state) return;  // nothing new to look at
            WriteFile(temp / first.strName, partly);
        }

        // What stood on disk at the kill, and what the user did then.
        std::vector<std::string> atKill;
        for (const CFileEdit& file : scenario.files) atKill.push_back(ReadFile(temp / file.strName));
        for (const CFileEdit& file : scenario.files) {
            const std::string path = temp / file.strName;
            if (after == After::UserAppends) WriteFile(path, ReadFile(path) + std::string(kUserLine));
            if (after == After::NewFileAtPath) {
                std::filesystem::remove(path);
                WriteFile(path, kNewFile);
            }
            if (after == After::SavedOver) {
                const std::string bytes = ReadFile(path);
                WriteFile(path + ".save", bytes);
                std::filesystem::rename(path + ".save", path);
            }
            if (after == After::Absent) std::filesystem::rename(path, path + ".away");
        }
        const auto workingFolder = std::filesystem::current_path();
        if (after == After::OtherWorkingFolder) std::filesystem::current_path("/");
        std::vector<CPlaybackNotice> notices = PlayBackJournal(folders.JournalFolder());
        std::filesystem::current_path(workingFolder);
        if (after == After::Absent) {
            // Every file that may be half written waits, named, and nothing of it goes;
            // back in place, it is settled by the next start.
            for (std::size_t i = 0; i < scenario.files.size(); ++i) {
                const std::string path = temp / scenario.files[i].strName;
                EXPECT_EQ(ReadFile(path + ".away"), atKill[i]);
                if (atKill[i] != scenario.files[i].strFormer && atKill[i] != scenario.files[i].strNew) {
                    EXPECT_TRUE(std::any_of(notices.begin(), notices.end(), [&](const CPlaybackNotice& notice) {
                        return notice.strPath == path && notice.kind == CPlaybackNotice::Kind::TryLater;
                    })) << path;
                }
                std::filesystem::rename(path + ".away", path);
            }
            notices = PlayBackJournal(folders.JournalFolder());
        }
        ++m_nStates;

        for (std::size_t i = 0; i < scenario.files.size(); ++i) {
            const CFileEdit& file = scenario.files[i];
            const std::string path = temp / file.strName;
            SCOPED_TRACE(std::string(scenario.name) + " kill before op " + std::to_string(n) +
                         " partial " + std::to_string(partial) + " after " +
                         std::to_string(static_cast<int>(after)) + " file " + file.strName);
            const std::string now = ReadFile(path);
            std::vector<std::string> copies;
            bool restored = false;
            for (const CPlaybackNotice& notice : notices) {
                if (notice.strPath != path) continue;
                if (notice.kind == CPlaybackNotice::Kind::Kept) copies.push_back(ReadFile(notice.strDetail));
                if (notice.kind == CPlaybackNotice::Kind::Restored) restored = true;
                EXPECT_NE(notice.kind, CPlaybackNotice::Kind::TryLater);
            }
            const bool finished = !killed || atKill[i] == file.strNew;
            const bool halfWritten = atKill[i] != file.strFormer && atKill[i] != file.strNew;
            switch (after) {
                case After::NewFileAtPath:
                    EXPECT_EQ(now, kNewFile);  // the user's new file is never touched
                    break;
                case After::SavedOver:
                    // The user's save stays; a half-written one has its former
                    // content kept beside it.
                    EXPECT_EQ(now, atKill[i]);
                    if (halfWritten) {
                        EXPECT_EQ(copies, std::vector<std::string>{file.strFormer});
                    }
                    break;
                case After::UserAppends:
                    EXPECT_EQ(now, atKill[i] + std::string(kUserLine));
                    // A half-written file keeps the user's line, and its former
                    // content is kept beside.
                    if (halfWritten) {
                        EXPECT_EQ(copies, std::vector<std::string>{file.strFormer});
                    }
                    break;
                case After::Nothing:
                case After::OtherWorkingFolder:
                case After::Absent:
                    if (!killed && !scenario.Fails()) EXPECT_EQ(now, file.strNew);
                    else if (finished && !scenario.Fails()) EXPECT_EQ(now, file.strNew);
                    else EXPECT_TRUE(now == file.strFormer || now == file.strNew) << now;
                    if (now != atKill[i]) {
                        EXPECT_TRUE(restored);
                    }
                    break;
            }
        }
        // Nothing is left for a later start, and no former content lingers.
        EXPECT_TRUE(PlayBackJournal(folders.JournalFolder()).empty());
        if (std::filesystem::exists(folders.JournalFolder())) {
            for (const auto& entry : std::filesystem::directory_iterator(folders.JournalFolder())) {
                EXPECT_EQ(entry.path().filename(), "kept");
            }
        }
    }

    static int s_nTotalStates;
    int m_nStates = 0;
    void TearDown() override { s_nTotalStates += m_nStates; }

public:
    static void TearDownTestSuite() {
        std::printf("crash states checked: %d\n", s_nTotalStates);
    }
};
int CrashStateTest::s_nTotalStates = 0;

TEST_P(CrashStateTest, NoByteLost) {
    const CScenario& scenario = GetParam();
    test::CScopedUserFolders folders;
    test::CTempFolder temp;
    for (const CFileEdit& file : scenario.files) WriteFile(temp / file.strName, file.strFormer);
    const std::vector<FileOp> ops = RunChild(scenario, temp.path(), folders.JournalFolder(), -1);
    ASSERT_FALSE(ops.empty());
    // A shifted write fills a slot before each chunk: more ledger writes than records.
    if (scenario.bShifted) {
        EXPECT_GT(std::count(ops.begin(), ops.end(), FileOp::JournalWrite), 3) << "not written as a shifted edit";
    }
    for (std::size_t n = 0; n <= ops.size(); ++n) {
        // Inside a write of new bytes, too (a rollback's writes are not split).
        const bool inWrite = n < ops.size() && ops[n] == FileOp::Write && !scenario.Fails();
        for (const std::uint64_t partial : {0, 1, 4095, 4097, 1 << 20}) {
            if (partial && !inWrite) continue;
            for (const After after : kAfters) CheckState(static_cast<int>(n), partial, after);
        }
    }
}

const std::string kBlock = Repeat("ordinary words on a line of text\n", 300);  // ~10 KiB

const CScenario kScenarios[] = {
    // Two changes pages apart: two ranges, two writes.
    CScenario{"SameSize",
              {CriterionKind::Replace, "old", "new"},
              {{"a.txt", "old " + kBlock + "old\n", "new " + kBlock + "new\n"}}},
    CScenario{"Growing",
              {CriterionKind::Replace, "old", "much longer"},
              {{"a.txt", kBlock + "old\n" + kBlock, kBlock + "much longer\n" + kBlock}}},
    CScenario{"Shrinking",
              {CriterionKind::Replace, "old text", "x"},
              {{"a.txt", "old text\n" + kBlock, "x\n" + kBlock}}},
    CScenario{"LargeGrowing",
              {CriterionKind::Replace, "words", "longer words"},
              {{"a.txt", Repeat(kBlock, 40), Repeat(Repeat("ordinary longer words on a line of text\n", 300), 40)}}},
    CScenario{"TwoFilesOneRun",
              {CriterionKind::Replace, "old", "newer"},
              {{"a.txt", "old\n" + kBlock, "newer\n" + kBlock},
               {"b.txt", kBlock + "old\n", kBlock + "newer\n"}}},
    CScenario{"FailedRollback",
              {CriterionKind::Replace, "old text", "x"},
              {{"a.txt", "old text\n" + kBlock, "x\n" + kBlock}},
              true},
    // Large files' moving edits: only the replaced parts are recorded, and the chunks
    // go out after their slots (from the end for growth, from the front for shrinking).
    CScenario{"ShiftedGrowing",
              {CriterionKind::Replace, "words", "longer words"},
              {{"a.txt", Repeat(kBlock, 2), Repeat(Repeat("ordinary longer words on a line of text\n", 300), 2)}},
              false,
              true},
    CScenario{"ShiftedShrinking",
              {CriterionKind::Replace, "ordinary ", ""},
              {{"a.txt", Repeat(kBlock, 2), Repeat(Repeat("words on a line of text\n", 300), 2)}},
              false,
              true},
    CScenario{"ShiftedEmptyMatches",
              {CriterionKind::Replace, "^", "> ", CMatchOptions{true, true, false}},
              {{"a.txt", kBlock, Repeat("> ordinary words on a line of text\n", 300)}},
              false,
              true},
    CScenario{"ShiftedGrowingRolledBack",
              {CriterionKind::Replace, "words", "longer words"},
              {{"a.txt", Repeat(kBlock, 2), Repeat(Repeat("ordinary longer words on a line of text\n", 300), 2)}},
              false,
              true,
              true},
    CScenario{"ShiftedFailedRollback",
              {CriterionKind::Replace, "ordinary ", ""},
              {{"a.txt", Repeat(kBlock, 2), Repeat(Repeat("words on a line of text\n", 300), 2)}},
              true,
              true}};

const CScenario* FindScenario(const std::string& name) {
    for (const CScenario& scenario : kScenarios)
        if (scenario.name == name) return &scenario;
    return nullptr;
}

INSTANTIATE_TEST_SUITE_P(Edits, CrashStateTest, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qf
