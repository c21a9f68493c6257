// Another process writes to a file while it is edited, without asking for its lock
// (as a program appending to a log does): the edit never writes over or cuts off what
// it added, names the file as failed, and the run's undo state stays true to what
// happened on the disk.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "engine/kept_runs.h"
#include "engine/ledger_record.h"
#include "engine/undo_run.h"
#include "tests/engine/edit_session_fixture.h"

namespace qf {
namespace {

#ifndef _WIN32  // Windows lets no other program open a file while it is edited

using test::EditSessionTest;
using test::ReadFile;
using Status = FileEditStatus;

const std::string kOld = "first line with old text\nsecond line with old text\n";
const std::string kShrunk = "first line with X\nsecond line with X\n";
const std::string kSame = "first line with new text\nsecond line with new text\n";
const std::string kLonger = "much longer new text";
const std::string kGrown =
    "first line with much longer new text\nsecond line with much longer new text\n";
const std::string kAppended = "a line that another program appended to the file\n";

void AppendTo(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << bytes;
}

// Another program's write: appended, or the same number of bytes written over the
// start with a later time of change (a write in the same clock tick as the read may
// leave the time as it was, so the test sets it).
enum class Meddling { Append, Overwrite };

void Meddle(const std::string& path, Meddling how) {
    if (how == Meddling::Append) return AppendTo(path, kAppended);
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    out << "FIRST";
    out.close();
    const auto when = std::filesystem::last_write_time(path);
    std::filesystem::last_write_time(path, when + std::chrono::seconds(1));
}

// Runs the meddling at the nth time the operation comes, before it is done.
FileOpHook MeddleAt(FileOp at, int nth, const std::string& path, Meddling how) {
    return [=, seen = 0](FileOp op) mutable {
        if (op == at && ++seen == nth) Meddle(path, how);
        return true;
    };
}

struct CRecordSeen {
    std::string path;
    LedgerState state;
    bool operator==(const CRecordSeen&) const = default;
};

void PrintTo(const CRecordSeen& r, std::ostream* os) {
    *os << r.path << " state " << static_cast<int>(r.state);
}

// Every record in the kept run's ledgers.
std::vector<CRecordSeen> RecordsOf(const CKeptRun& run) {
    std::vector<CRecordSeen> seen;
    for (const auto& entry : std::filesystem::directory_iterator(run.strFolder)) {
        if (entry.path().extension() != ".ledger") continue;
        const std::string bytes = ReadFile(entry.path().string());
        const LedgerReader read = [&bytes](void* into, std::size_t size, std::uint64_t offset) {
            if (offset + size > bytes.size()) return false;
            std::copy_n(bytes.data() + offset, size, static_cast<char*>(into));
            return true;
        };
        for (const CFoundRecord& found : ReadLedgerRecords(read, bytes.size()))
            seen.push_back({found.record.strPath, found.state});
    }
    return seen;
}

struct MeddleCase {
    const char* name;
    FileOp at;
    int nth;
    Meddling how;
    std::string replacement;
    std::string expected;  // the file afterwards
    Status status;
    std::string_view reason;  // empty: no message
    bool recordDone;          // the file's record stays in the kept run, done
    bool reserveJournal = false;  // room is made in the ledger first, as an undo does
};

void PrintTo(const MeddleCase& c, std::ostream* os) { *os << c.name; }

class ChangedMeanwhileTest : public EditSessionTest,
                             public ::testing::WithParamInterface<MeddleCase> {
protected:
    const std::vector<EditCriterion> edits{{CriterionKind::Replace, "old text", "?"}};
    CRunKeeper keeper{folders.JournalFolder(), {temp.path(), edits, {}}, true, {}};
};

TEST_P(ChangedMeanwhileTest, NothingTheOtherProgramWroteIsLostAndTheFileIsNamed) {
    const MeddleCase& c = GetParam();
    session.SetRun(keeper.LedgerRun());
    std::string why;
    if (c.reserveJournal) {
        ASSERT_TRUE(session.ReserveJournal(64 * 1024, why)) << why;
    }
    const std::string path = File("page.log", kOld);
    const std::string other = File("other.txt", "more old text\n");

    SetFileOpHook(MeddleAt(c.at, c.nth, path, c.how));
    EXPECT_EQ(session.ReplaceInFile(path, "old text", c.replacement), c.status);
    SetFileOpHook({});
    EXPECT_EQ(ReadFile(path), c.expected);
    EXPECT_EQ(messages, c.reason.empty() ? std::vector<std::string>{} : std::vector{path});
    EXPECT_EQ(reasons, c.reason.empty() ? std::vector<std::string>{}
                                        : std::vector{std::string(c.reason)});
    if (!c.reason.empty() && !messages.empty()) {
        EXPECT_EQ(FileAccessMessageText(messages[0], reasons[0]),
                  "An error has occurred while attempting file access on: " + path + "\n" +
                      std::string(c.reason));
    }

    // The run goes on, and its ledger holds a record for the first file only when the
    // file was written.
    EXPECT_EQ(session.ReplaceInFile(other, "old text", "new text"), Status::Updated);
    session.CloseLedger();
    ASSERT_EQ(keeper.End(), "");
    const std::vector<CKeptRun> runs = ListKeptRuns(folders.JournalFolder());
    ASSERT_EQ(runs.size(), 1u);
    std::vector<CRecordSeen> expected;
    if (c.recordDone) expected.push_back({std::filesystem::canonical(path), LedgerState::Done});
    expected.push_back({std::filesystem::canonical(other), LedgerState::Done});
    EXPECT_EQ(RecordsOf(runs[0]), expected);
    EXPECT_EQ(runs[0].nFiles, expected.size());

    if (c.recordDone) return;
    // Undoing the run puts back the other file and never touches this one.
    const CUndoResult undone = UndoRun(folders.JournalFolder(), runs[0].strId, {}, {});
    ASSERT_EQ(undone.files.size(), 1u) << undone.strMessage;
    EXPECT_EQ(UndoFileText(undone.files[0]), other + ": put back");
    EXPECT_EQ(ReadFile(other), "more old text\n");
    EXPECT_EQ(ReadFile(path), c.expected);
}

const std::string kFirstOverwritten = "FIRST" + kOld.substr(5);

INSTANTIATE_TEST_SUITE_P(
    EveryMoment, ChangedMeanwhileTest,
    ::testing::Values(
        // Before the file's record goes to the ledger: nothing is written anywhere.
        MeddleCase{"BeforeTheRecord", FileOp::Check, 1, Meddling::Append, "X", kOld + kAppended,
                   Status::Failed, kChangedMeanwhileReason, false},
        MeddleCase{"OverwrittenBeforeTheRecord", FileOp::Check, 1, Meddling::Overwrite, "X",
                   kFirstOverwritten, Status::Failed, kChangedMeanwhileReason, false},
        // While the record is appended: the record is taken back.
        MeddleCase{"WhileTheRecordIsWritten", FileOp::JournalWrite, 1, Meddling::Append, "X",
                   kOld + kAppended, Status::Failed, kChangedMeanwhileReason, false},
        MeddleCase{"WhileTheRecordIsWrittenToRoomMadeBefore", FileOp::JournalWrite, 1,
                   Meddling::Append, "X", kOld + kAppended, Status::Failed,
                   kChangedMeanwhileReason, false, true},
        MeddleCase{"OverwrittenWhileTheRecordIsWritten", FileOp::JournalWrite, 1,
                   Meddling::Overwrite, kLonger, kFirstOverwritten, Status::Failed,
                   kChangedMeanwhileReason, false},
        MeddleCase{"GrowingWhileTheRecordIsWritten", FileOp::JournalWrite, 1, Meddling::Append,
                   kLonger, kOld + kAppended, Status::Failed, kChangedMeanwhileReason, false},
        // Just before the edit's bytes are written: the appended line lands at the
        // former end. A shrinking or same-length edit writes below it and the file is
        // not cut, so the line stays whole after the former tail.
        MeddleCase{"WhileWritingShrinking", FileOp::Write, 1, Meddling::Append, "X",
                   kShrunk + kOld.substr(kShrunk.size()) + kAppended, Status::Failed,
                   kChangedWhileWrittenReason, true},
        MeddleCase{"WhileWritingSameLength", FileOp::Write, 1, Meddling::Append, "new text",
                   kSame + kAppended, Status::Failed, kChangedWhileWrittenReason, true},
        // A growing edit writes over the start of that line (the other program took no
        // lock, so that is beyond help); what reaches past the edit's end stays, and
        // the file is named.
        MeddleCase{"WhileWritingGrowing", FileOp::Write, 1, Meddling::Append, kLonger,
                   kGrown + kAppended.substr(kGrown.size() - kOld.size()), Status::Failed,
                   kChangedWhileWrittenReason, true},
        // Once the edit is whole (cut included), a line appended lands after it: both
        // are kept and nothing is wrong.
        MeddleCase{"AfterTheEditShrinking", FileOp::JournalMark, 1, Meddling::Append, "X",
                   kShrunk + kAppended, Status::Updated, {}, true},
        MeddleCase{"AfterTheEditGrowing", FileOp::JournalMark, 1, Meddling::Append, kLonger,
                   kGrown + kAppended, Status::Updated, {}, true}),
    [](const ::testing::TestParamInfo<MeddleCase>& info) { return std::string(info.param.name); });

#endif

}  // namespace
}  // namespace qf
