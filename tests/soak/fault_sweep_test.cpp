// Faults injected at every step of a parallel edit run, at the first, second, ...
// occurrence of that step: every file ends with exactly its former or its new content,
// and a run without faults then completes the job.

#include <atomic>

#include <gtest/gtest.h>

#include "engine/parallel_edit.h"
#include "engine/content_edits.h"
#include "platform/fault_seam.h"
#include "tests/support/temp_folder.h"

namespace qf {

// Stays in namespace qf, outside the unnamed one, so that GoogleTest finds it by
// argument-dependent lookup on FileOp.
void PrintTo(FileOp op, std::ostream* os) { *os << static_cast<int>(op); }

namespace {

constexpr int kFiles = 24;
constexpr int kOccurrences = 12;  // the n-th occurrence of a step fails, n = 1..12

class FaultSweep : public ::testing::TestWithParam<FileOp> {
protected:
    void SetUp() override {
        for (int i = 0; i < kFiles; ++i) {
            // Growing, shrinking and unchanged files, and one binary.
            std::string former = "line alpha " + std::to_string(i) + "\r\n";
            // With i = 3 the file gets three "alpha beta" lines, each 3 bytes longer after the
            // edits (+6 for alpha, -3 for beta). With i = 2 the first line gains 6 bytes and the
            // two "beta beta" lines lose 6 each, so the file shrinks by 6.
            for (int k = 0; k < i; ++k) former += i % 2 ? "alpha beta\n" : "beta beta\n";
            if (i == 5) former += '\0';
            m_paths.push_back(m_folder / std::string("f").append(std::to_string(i)).append(".txt"));
            m_former.push_back(former);
            std::string fresh = former;
            // File 5 holds a NUL byte and must come out untouched, so its new content is its
            // former one. For the others these calls repeat m_criteria in the same order; a change
            // to one needs the same change to the other.
            if (i != 5) {
                ReplaceAll(fresh, "alpha", "omega-omega", CCodePage::SingleByte());
                ReplaceAll(fresh, "beta", "b", CCodePage::SingleByte());
            }
            m_fresh.push_back(fresh);
        }
        m_options.strJournalFolder = m_userFolders.JournalFolder();
        m_options.nWorkers = 2;
    }
    void Reset() {
        for (int i = 0; i < kFiles; ++i) test::WriteFile(m_paths[i], m_former[i]);
    }
    void Run() {
        RunEdits(m_paths, m_criteria, m_options, {});
    }

    test::CScopedUserFolders m_userFolders;
    test::CTempFolder m_folder;
    std::vector<std::string> m_paths, m_former, m_fresh;
    std::vector<EditCriterion> m_criteria = {{CriterionKind::Replace, "alpha", "omega-omega"},
                                             {CriterionKind::Replace, "beta", "b"}};
    CEditRunOptions m_options;
};

TEST_P(FaultSweep, EveryFileIsFormerOrNewAndALaterRunCompletes) {
    int injected = 0, lost = 0;
    for (int nth = 1; nth <= kOccurrences; ++nth) {
        SCOPED_TRACE(nth);
        Reset();
        std::atomic<int> seen{0}, failed{0};
        // ++seen is reached only for the step under test, so other steps do not shift the count.
        // Two workers may enter at once; the atomic increment lets a single call see nth, so with
        // nth = 3 the third occurrence fails and the fourth goes through.
        SetFileOpHook([&, failing = GetParam()](FileOp op) {
            if (op != failing || ++seen != nth) return true;
            ++failed;
            return false;
        });
        Run();
        // The hook refers to seen and failed, which die with this pass, and the second run must
        // meet no fault.
        SetFileOpHook({});
        // Adds 0 when the step occurred fewer than nth times, which is no failure by itself.
        injected += failed;
        for (int i = 0; i < kFiles; ++i) {
            const std::string now = test::ReadFile(m_paths[i]);
            if (now != m_former[i] && now != m_fresh[i]) {
                ++lost;
                ADD_FAILURE() << m_paths[i] << " holds neither its former nor its new content";
            }
        }
        // Starts from whatever mix the fault left. Files already edited stay as they are, since
        // "omega-omega" holds no "alpha" and "b" no "beta".
        Run();
        for (int i = 0; i < kFiles; ++i) EXPECT_EQ(test::ReadFile(m_paths[i]), m_fresh[i]) << m_paths[i];
    }
    // Without this the sweep would pass even if the step were never reached.
    EXPECT_GT(injected, 0);
    RecordProperty("faults_injected", injected);
    RecordProperty("files_lost", lost);
    std::printf("[ fault sweep ] %d faults injected, %d files lost\n", injected, lost);
}

std::string StepName(const ::testing::TestParamInfo<FileOp>& info) {
    // Indexed by the enumerator's number, so the names must keep the order of FileOp and grow with
    // it.
    static const char* const kNames[] = {"Open",  "Size",     "Read",         "Reserve",    "Write",
                                         "Truncate", "Close", "JournalWrite", "JournalMark"};
    return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Steps, FaultSweep,
                         ::testing::Values(FileOp::Open, FileOp::Size, FileOp::Read,
                                           FileOp::Reserve, FileOp::Write, FileOp::Truncate,
                                           FileOp::Close, FileOp::JournalWrite,
                                           FileOp::JournalMark),
                         StepName);

}  // namespace
}  // namespace qf
