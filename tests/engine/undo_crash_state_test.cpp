// Every state a kill can leave an undo in: after the next start and a second undo,
// every file holds its former content, and a byte the user added after the kill is
// never lost (the file keeps it, and a content it replaced is kept as a reported copy).
//
// A run edits the files and is kept; a child process then undoes it and is killed
// before its n-th file operation, for every n, and inside its writes.


#include <gtest/gtest.h>

#include "engine/change_ranges.h"
#include "engine/file_edits.h"
#include "engine/journal.h"
#include "engine/kept_runs.h"
#include "engine/undo_run.h"
#include "platform/fault_seam.h"
#include "tests/support/killed_child.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

using test::ReadFile;
using test::WriteFile;

constexpr std::string_view kUserLine = "a line the user added after the crash\n";

std::string Repeat(std::string_view text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

struct CUndoScenario {
    const char* name;
    EditCriterion criterion;
    std::vector<std::pair<std::string, std::string>> files;  // name, former content
};

// Edits the files as a kept run; returns the run's id.
std::string EditAndKeep(const CUndoScenario& scenario, const std::string& root,
                        const std::string& state) {
    CRunKeeper keeper(state, {root, {scenario.criterion}, {}}, true, {});
    {
        CEditSession session(nullptr, state);
        session.SetRun(keeper.LedgerRun());
        for (const auto& [name, former] : scenario.files) session.Apply(scenario.criterion, root + name);
    }
    keeper.End();
    return keeper.RunId();
}

// Undoes the run in a child, killed before operation 'killBefore' (-1: never). Returns
// the operations that ran, or nothing when it was killed.
const test::CChildWork kUndo("undo-run", [](const std::vector<std::string>& args) {
    UndoRun(args[0], args[1], {}, {});
});

std::vector<FileOp> UndoInChild(const std::string& state, const std::string& run, int killBefore) {
    return test::RunKilledChild("undo-run", {state, run}, killBefore);
}

void PrintTo(const CUndoScenario& scenario, std::ostream* os) { *os << scenario.name; }

class UndoCrashStateTest : public ::testing::TestWithParam<CUndoScenario> {
protected:
    void CheckState(int n, std::uint64_t partial, bool userAppends) {
        const CUndoScenario& scenario = GetParam();
        test::CScopedUserFolders folders;
        test::CTempFolder temp;
        const std::string state = folders.JournalFolder();
        for (const auto& [name, former] : scenario.files) WriteFile(temp / name, former);
        const std::string run = EditAndKeep(scenario, temp.path(), state);
        std::vector<std::string> edited;
        for (const auto& [name, former] : scenario.files) edited.push_back(ReadFile(temp / name));
        const bool killed = UndoInChild(state, run, n).empty();

        const auto& [firstName, firstFormer] = scenario.files.front();
        if (partial) {
            // The kill came in the middle of writing the first file's former bytes back.
            const std::string now = ReadFile(temp / firstName);
            std::string partly = now;
            for (const CChangeRange& span : WriteSpans(PlanChanges(edited[0], firstFormer))) {
                const std::string_view back = RangeBytes(firstFormer, span);
                if (partly.compare(span.offset, back.size(), back) == 0) continue;
                const std::size_t count = std::min<std::size_t>(partial, back.size() - 1);
                if (partly.size() < span.offset + count) partly.resize(span.offset + count);
                partly.replace(span.offset, count, back.substr(0, count));
                break;
            }
            if (partly == now) return;
            WriteFile(temp / firstName, partly);
        }
        std::vector<std::string> atKill;
        for (const auto& [name, former] : scenario.files) {
            atKill.push_back(ReadFile(temp / name));
            if (userAppends) WriteFile(temp / name, atKill.back() + std::string(kUserLine));
        }
        const std::vector<CPlaybackNotice> notices = PlayBackJournal(state);
        const CUndoResult again = UndoRun(state, run, {}, {});
        ++m_nStates;

        for (std::size_t i = 0; i < scenario.files.size(); ++i) {
            const auto& [name, former] = scenario.files[i];
            SCOPED_TRACE(std::string(scenario.name) + " kill before op " + std::to_string(n) +
                         " partial " + std::to_string(partial) + (userAppends ? " user" : "") +
                         " file " + name);
            const std::string now = ReadFile(temp / name);
            if (userAppends) {
                // The user's line stays; a half-written state keeps its other side too.
                EXPECT_EQ(now, atKill[i] + std::string(kUserLine));
                if (atKill[i] != former && atKill[i] != edited[i]) {
                    bool copied = false;
                    for (const CPlaybackNotice& notice : notices)
                        copied = copied || (notice.strPath == temp / name &&
                                            notice.kind == CPlaybackNotice::Kind::Kept &&
                                            ReadFile(notice.strDetail) == edited[i]);
                    EXPECT_TRUE(copied);
                }
            } else {
                EXPECT_EQ(now, former);
            }
        }
        if (!userAppends) {
            EXPECT_TRUE(again.status == UndoStatus::Done || (!killed && again.status == UndoStatus::NoRun))
                << again.strMessage;
            EXPECT_TRUE(ListKeptRuns(state).empty() || ListKeptRuns(state).front().strId != run);
        }
        EXPECT_TRUE(PlayBackJournal(state).empty());
    }

    static int s_nTotalStates;
    int m_nStates = 0;
    void TearDown() override { s_nTotalStates += m_nStates; }

public:
    static void TearDownTestSuite() { std::printf("undo crash states checked: %d\n", s_nTotalStates); }
};
int UndoCrashStateTest::s_nTotalStates = 0;

TEST_P(UndoCrashStateTest, NoByteLost) {
    const CUndoScenario& scenario = GetParam();
    std::vector<FileOp> ops;
    {
        test::CScopedUserFolders folders;
        test::CTempFolder temp;
        for (const auto& [name, former] : scenario.files) WriteFile(temp / name, former);
        const std::string run = EditAndKeep(scenario, temp.path(), folders.JournalFolder());
        ops = UndoInChild(folders.JournalFolder(), run, -1);
    }
    ASSERT_FALSE(ops.empty());
    for (std::size_t n = 0; n <= ops.size(); ++n) {
        const bool inWrite = n < ops.size() && ops[n] == FileOp::Write;
        for (const std::uint64_t partial : {0, 1, 4097}) {
            if (partial && !inWrite) continue;
            for (const bool user : {false, true}) CheckState(static_cast<int>(n), partial, user);
        }
    }
}

const std::string kBlock = Repeat("ordinary words on a line of text\n", 300);  // ~10 KiB

INSTANTIATE_TEST_SUITE_P(
    Undos, UndoCrashStateTest,
    ::testing::Values(
        CUndoScenario{"SameSize", {CriterionKind::Replace, "old", "new"},
                      {{"a.txt", "old " + kBlock + "old\n"}}},
        CUndoScenario{"Growing", {CriterionKind::Replace, "old", "much longer"},
                      {{"a.txt", kBlock + "old\n" + kBlock}}},
        CUndoScenario{"Shrinking", {CriterionKind::Replace, "old text", "x"},
                      {{"a.txt", "old text\n" + kBlock}}},
        CUndoScenario{"TwoFiles", {CriterionKind::AddToFileStart, "head", ""},
                      {{"a.txt", kBlock}, {"b.txt", "short\n"}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qf
