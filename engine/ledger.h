#pragma once
// How the user's data is kept: the words used here and in ledger_record.h, journal.h,
// kept_runs.h and undo_run.h.
//
//   record     what a file was and is about to become, with the former bytes of every
//              range the edit overwrites; appended before the file's first byte changes
//   ledger     one worker's file of records for one run, in the journal (state) folder
//              while the run goes on
//   kept run   a run's ledgers moved into STATE/runs/<run id>/ once they are settled,
//              so that the run can be undone
//   playback   what every start does with the ledgers that no running program holds:
//              each record not done is settled, and the ledger joins its kept run
//   given up   a record whose file could not be rolled back after a failed write: the
//              next start's playback puts its former content back
//   settled    a record whose file is known to hold its former or its new content, or
//              whose former content is kept as a reported copy
//
// A record's states, and the function that makes each move:
//   (appended)  -> Active    CLedger::Append, before the file is touched
//   Active      -> (gone)    CLedger::Withdraw, when the file changed before it was touched
//   Active      -> Done      CLedger::MarkDone, once the file holds its new content, or
//                            its former content again after a rollback
//   Active      -> GivenUp   CLedger::MarkGivenUp, when the rollback failed too
//   Active, GivenUp -> Done  playback's MarkSettled, once Settle has settled the file
// Done is written as the same state as settled: a done record never changes again.
//
// A worker's ledger for one edit run: a file in the per-user state folder that
// records (ledger_record.h) are appended to, one per file about to change.
//
// The ledger is created at the first record, exclusively and readable by its owner
// only, and stays locked while the worker holds it, so that a playback by another
// run leaves it alone. Closing it deletes it when every record is done; a record
// left active (a failed rollback) keeps the ledger for the next start to play back.

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/ledger_record.h"
#include "platform/journal_file.h"

namespace qf {

// Where the ledgers of one run go: their names carry the run's id, and at their close
// they move into the kept run's folder (empty: they are deleted). A ledger that cannot
// be moved is deleted and makes the run incomplete. A ledger that still holds an active
// record stays in the journal folder and is counted in pPending.
struct CLedgerRun {
    std::string strRunId;
    std::string strKeepFolder;
    std::shared_ptr<std::atomic<bool>> pIncomplete;
    std::shared_ptr<std::atomic<unsigned>> pPending;
};

// A ledger is named run-<run id>-<number>.ledger; while it is being made and locked it
// carries this suffix after that, which playback leaves alone.
inline constexpr std::string_view kLedgerSuffix = ".ledger";
inline constexpr std::string_view kNewLedgerSuffix = ".new";
// The run id in a ledger's name; empty when the name is not a ledger's.
std::string RunIdOfLedger(std::string_view name);

// One record to append, with the contents its former (and new) bytes are taken from.
struct CLedgerAppend {
    const CLedgerRecord* pRecord = nullptr;
    std::string_view former;
    std::string_view fresh;
    // The former bytes of the record's ranges gathered one after another beforehand
    // (for a record of many small ranges), else null.
    const std::string* pGathered = nullptr;
};

class CLedger {
public:
    explicit CLedger(std::string folder) : m_strFolder(std::move(folder)) {}
    ~CLedger() { Close(); }
    CLedger(const CLedger&) = delete;
    CLedger& operator=(const CLedger&) = delete;

    // Names the run the ledger belongs to; before the first record.
    void SetRun(CLedgerRun run) { m_run = std::move(run); }

    // Appends an active record, with the former bytes of each of its ranges taken
    // from 'former' (and, for a record that stores them, the new bytes from 'fresh').
    // With 'durable', the record reaches the disk before this returns. On failure
    // 'reason' says why, naming the journal folder.
    bool Append(const CLedgerRecord& record, std::string_view former, std::string_view fresh,
                bool durable, std::uint64_t& offset, std::string& reason,
                const std::string* gathered = nullptr);
    // Appends several active records with one write (and, with 'durable', one flush),
    // in order; offsets[i] receives where items[i] starts. All or none are appended.
    bool AppendAll(std::span<const CLedgerAppend> items, bool durable,
                   std::span<std::uint64_t> offsets, std::string& reason);
    // Makes room on the disk for 'bytes' more bytes of records, so that a full disk
    // stops the run before its first file rather than halfway.
    bool Reserve(std::uint64_t bytes, std::string& reason);
    // Reads 'size' of the former bytes that the record at 'offset', the last one
    // appended, keeps, from 'at' bytes into them (its ranges' bytes one after another).
    bool ReadFormerBytes(std::uint64_t offset, std::uint64_t at, char* into, std::size_t size);
    // Writes the slot of sequence number 'seq' (shifted_write.h) of the record at
    // 'offset', the last one appended, with the plan 'plan'.
    bool WriteShiftSlot(std::uint64_t offset, const CChangePlan& plan, std::uint64_t seq,
                        std::string_view head, std::string_view bytes);
    // Reads the first 'size' bytes that slot holds after its head.
    bool ReadShiftSlot(std::uint64_t offset, const CChangePlan& plan, std::uint64_t seq, char* into,
                       std::size_t size);
    // Marks the record at 'offset' done.
    bool MarkDone(std::uint64_t offset);
    // Marks it given up: the rollback failed, the next start puts the former content
    // back. The record stays unsettled, and so the ledger stays after Close.
    bool MarkGivenUp(std::uint64_t offset);
    // Takes back the record last appended, at 'offset', while it is still active: for
    // a file that was never written after all. The ledger becomes what it was before
    // that Append. False when that record is not the last one or cannot be taken back;
    // it then stays active.
    bool Withdraw(std::uint64_t offset);
    // Releases the ledger: deleted when no record is left active.
    void Close();

    const std::string& Path() const { return m_strPath; }

private:
    bool Create(std::string& reason);
    bool WriteAll(std::span<std::string_view> parts, std::uint64_t offset);
    bool WriteState(std::uint64_t offset, LedgerState state);

    std::string m_strFolder;
    std::string m_strPath;
    CJournalFile m_file;
    std::uint64_t m_nEnd = 0;
    std::uint64_t m_nLast = 0;  // where the record last appended starts
    std::uint64_t m_nLastFormerAt = 0;    // where its former bytes start
    std::uint64_t m_nLastFormerSize = 0;  // and how many there are
    std::size_t m_nActive = 0;
    bool m_bReserved = false;
    CLedgerRun m_run;
};

// A new run id, "<milliseconds since 1970, 13 digits>-<process>-<number>": unique on
// the machine. Its time is for people and for unique names only: which run is newer is
// told by the order the runs ended in (kept_runs.h), which no clock can reverse.
std::string NewRunId();

// "The journal folder FOLDER cannot be written: REASON"
std::string JournalFolderErrorText(std::string_view folder, std::string_view reason);

// Makes sure the journal folder exists, is this user's own (mode 0700) and can be
// written, before a run edits anything. False with the reason otherwise.
bool PrepareJournalFolder(const std::string& folder, std::string& reason);

}  // namespace qf
