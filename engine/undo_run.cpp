/*
 * Puts back the files of a kept run in two rounds, the first of which only reads. The run is held,
 * its ledgers are loaded, and their records are gathered per file, so that a file's changes can be
 * walked back from the last to the first. Examine does that walk in both rounds and leaves its
 * answer in buffers of the object, which the next call overwrites. After the first round the space
 * for the undo's own journal is reserved, and only then does Run start writing. The ledger session
 * is closed before the keeper ends the new run, and the old run is dropped only when nothing of it
 * is left to undo.
 */
#include "engine/undo_run.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <tuple>

#include "engine/change_ranges.h"
#include "engine/content_hash.h"
#include "engine/file_edits.h"
#include "engine/ledger_record.h"
#include "platform/byte_buffer.h"
#include "platform/dir_listing.h"
#include "platform/exclusive_file.h"
#include "platform/journal_file.h"
#include "platform/path_info.h"
#include "platform/paths.h"

namespace qf {
namespace {

using Outcome = CUndoFile::Outcome;

// One ledger of the run, open for reading, with its records.
struct CRunLedger {
    // Held by pointer so that the file object keeps its address while m_ledgers grows;
    // CFileRecords stores that address.
    std::unique_ptr<CJournalFile> file;
    std::vector<CFoundRecord> records;
};

// The records of one file, in the order they were written.
struct CFileRecords {
    // These point into CUndo::m_ledgers, which must not change once GroupFiles has run. The list
    // is never empty, since GroupFiles adds a record as soon as it makes the entry, so First and
    // Last need no check.
    std::vector<const CFoundRecord*> records;
    std::vector<CJournalFile*> ledgers;  // the ledger each record lies in
    const CLedgerRecord& First() const { return records.front()->record; }
    const CLedgerRecord& Last() const { return records.back()->record; }
};

// Restore means that m_former is ready to be written. Damaged and NoMemory refuse the whole undo
// in round one, but fail just the one file in round two, when others may have been written
// already.
enum class Check { Restore, AlreadyBack, LeftAlone, Damaged, NoMemory };

// Why a file the run changed cannot be opened now.
std::string WhyNotOpened(const std::string& path, OpenError error) {
    // A missing parent folder is told as a missing file too, whatever error the open gave. An
    // empty parent has no folder to test.
    const std::string folder = ParentFolder(path);
    if (error == OpenError::DoesNotExist || (!folder.empty() && !IsFolderPath(folder)))
        return "it no longer exists at " + path;
    if (error == OpenError::AccessDenied) return "it cannot be written";
    return "it is in use, or is no longer a plain file";
}

class CUndo {
public:
    // Options and events are kept by reference, so both must outlive the object.
    CUndo(std::string stateFolder, const CUndoOptions& options, const CUndoEvents& events)
        : m_strState(std::move(stateFolder)), m_options(options), m_events(events) {}

    CUndoResult Run(const std::string& runId);

private:
    bool OpenLedgers(const CKeptRun& run);
    std::string MissingLedgers(const CKeptRun& run) const;
    void GroupFiles();
    Check Examine(const CFileRecords& file, CExclusiveFile& handle, std::string& reason);
    // Without a flag the undo cannot be cancelled.
    bool Cancelled() const { return m_options.pCancel && m_options.pCancel->load(); }
    void Progress(bool writing, std::size_t done) {
        if (m_events.progress) m_events.progress(writing, done, m_files.size());
    }

    std::string m_strState;
    const CUndoOptions& m_options;
    const CUndoEvents& m_events;
    std::vector<CRunLedger> m_ledgers;
    std::vector<std::string> m_ledgerNames;
    std::vector<CFileRecords> m_files;
    // Reused from file to file to save allocations. m_current and m_former hold the outcome of the
    // latest Examine; m_bytes takes the kept bytes of one record, and m_scratch receives one step
    // of the rebuild before it is swapped in.
    CByteBuffer m_current, m_former, m_scratch, m_bytes;
};

// Every ledger of the run must be the user's own, whole, and hold nothing but done
// records from its first byte to its last.
bool CUndo::OpenLedgers(const CKeptRun& run) {
    std::vector<std::string> names;
    const auto any = [](std::string_view, std::string_view) { return true; };
    const bool listed = ListDirectory(run.strFolder, "*", any, [&names](const CDirEntry& entry) {
        if (entry.name.ends_with(".ledger")) names.emplace_back(entry.name);
        return true;
    });
    if (!listed) return false;
    // Sorting makes the order of ledgers, and with it the order of files and records in
    // GroupFiles, independent of how the directory happens to be listed.
    std::sort(names.begin(), names.end());
    // MissingLedgers compares against these names, so this function has to run before it.
    m_ledgerNames = names;
    for (const std::string& name : names) {
        // Read only and without a lock: the run's hold on run.info keeps other undoes
        // away, and a kept ledger is never written again.
        auto file = std::make_unique<CJournalFile>();
        std::uint64_t size = 0;
        if (file->OpenForReading(JoinPath(run.strFolder, name), true) != CJournalFile::Opened::Yes ||
            !file->Size(size))
            return false;
        // Taken before the pointer is moved away; the move leaves the object itself where it is,
        // so the reader below can go on using it.
        CJournalFile& ledger = *file;
        m_ledgers.push_back({std::move(file), {}});
        const auto reader = [&ledger](void* into, std::size_t bytes, std::uint64_t offset) {
            return ledger.ReadAt(offset, into, bytes);
        };
        std::vector<CFoundRecord> records = ReadLedgerRecords(reader, size);
        // The last record must end exactly where the file does. With a size of 900 and a last
        // record ending at 840, 60 bytes are unaccounted for and the run is refused. An empty
        // ledger passes, as 0 equals 0.
        const std::uint64_t covered = records.empty() ? 0 : records.back().nEnd;
        if (covered != size) return false;
        for (const CFoundRecord& found : records)
            if (found.state != LedgerState::Done) return false;
        m_ledgers.back().records = std::move(records);
    }
    return true;
}

// The ledgers the run recorded at its end that are not in its folder now, by name.
std::string CUndo::MissingLedgers(const CKeptRun& run) const {
    // An empty answer means that nothing is missing.
    std::string missing;
    for (const std::string& name : run.ledgers) {
        if (std::find(m_ledgerNames.begin(), m_ledgerNames.end(), name) != m_ledgerNames.end())
            continue;
        if (!missing.empty()) missing += ", ";
        missing += name;
    }
    return missing;
}

// One entry per file (device and inode), in the order each was first changed; a file
// the run changed more than once (one criterion after another, or through two names)
// gathers all its records.
void CUndo::GroupFiles() {
    std::map<std::tuple<std::uint64_t, std::uint64_t>, std::size_t> fileOf;
    for (const CRunLedger& ledger : m_ledgers) {
        for (const CFoundRecord& found : ledger.records) {
            const CFileIdentity& id = found.record.identity;
            // The map gives a file's index in m_files, and try_emplace uses the new index only for
            // a file not seen yet. Records of A, B and A again give A index 0 and B index 1, and
            // the third record joins index 0.
            const auto [at, added] = fileOf.try_emplace({id.device, id.inode}, m_files.size());
            if (added) m_files.emplace_back();
            m_files[at->second].records.push_back(&found);
            m_files[at->second].ledgers.push_back(ledger.file.get());
        }
    }
}

// Reads the file as it is now into m_current and, when it holds what the run wrote,
// makes its former content in m_former, checked record by record from the last one
// back. 'handle' stays open for the write.
Check CUndo::Examine(const CFileRecords& file, CExclusiveFile& handle, std::string& reason) {
    // The run may have reached the file through several names; the one it used last is the one
    // opened and shown.
    const CLedgerRecord& last = file.Last();
    if (const OpenError error = handle.Open(last.strPath, false); error != OpenError::None) {
        reason = WhyNotOpened(last.strPath, error);
        return Check::LeftAlone;
    }
    // The path alone proves nothing: a file deleted and made anew under the same name has an
    // identity of its own and must not be overwritten.
    if (!handle.Identity().Matches(last.identity)) {
        reason = "another file stands at its path now";
        return Check::LeftAlone;
    }
    std::uint64_t size = 0;
    if (!handle.Size(size) || !handle.ReadAll(size, m_current)) {
        // With errno at zero, strerror would describe a success, so a general input/output error
        // stands in.
        reason = std::strerror(errno ? errno : EIO);
        return Check::LeftAlone;
    }
    const std::string_view current = m_current.view();
    // The size is compared first, which saves hashing a file whose length already differs. If the
    // run took a file from A to B and then to C, C can be undone and A is already back, but B
    // counts as changed since the run.
    if (current.size() != last.nNewSize || ContentHash(current) != last.nNewHash) {
        const CLedgerRecord& first = file.First();
        if (current.size() == first.nOldSize && ContentHash(current) == first.nOldHash)
            return Check::AlreadyBack;
        reason = "it has changed since the run";
        return Check::LeftAlone;
    }
    // The walk starts at the present content and replaces it with an older one at each step: for A
    // to B to C, m_former goes from C to B to A.
    if (!m_former.Assign(current)) return Check::NoMemory;
    // The index is unsigned, so it is tested before it is lowered; two records give k = 1, then k
    // = 0.
    for (std::size_t k = file.records.size(); k-- > 0;) {
        const CFoundRecord& found = *file.records[k];
        const CLedgerRecord& record = found.record;
        // Each record starts from what the one before it wrote.
        if (k + 1 < file.records.size() &&
            (record.nNewSize != file.records[k + 1]->record.nOldSize ||
             record.nNewHash != file.records[k + 1]->record.nOldHash))
            return Check::Damaged;
        // A record may have no former bytes, for instance when text was only inserted; the read is
        // skipped then.
        if (!m_bytes.Resize(found.nFormerSize)) return Check::NoMemory;
        if (found.nFormerSize &&
            !file.ledgers[k]->ReadAt(found.nFormerOffset, m_bytes.data(), m_bytes.size()))
            return Check::Damaged;
        // No new bytes are passed here, so a record that stores them as well is not refused by
        // this test alone; its rebuild below still gets the recorded hash.
        if (!RecordBytesWhole(record, m_bytes.view(), {}) && !record.bStoresNew)
            return Check::Damaged;
        // Reserving first tells a lack of memory apart from a rebuild that fails because the data
        // does not match.
        if (!m_scratch.Reserve(record.nOldSize)) return Check::NoMemory;
        if (!RebuildContent(m_former.view(), record.plan, record.nOldSize, record.nOldHash,
                            m_bytes.view(), m_scratch))
            return Check::Damaged;
        // m_former now holds the content from before record k, and its old storage serves the next
        // step.
        m_former.Swap(m_scratch);
    }
    return Check::Restore;
}

// Every return before round two leaves the run's files untouched and result.files empty, so a
// caller can take an empty list as nothing to report.
CUndoResult CUndo::Run(const std::string& wanted) {
    CUndoResult result;
    std::string runId = wanted;
    if (runId.empty()) {
        const std::vector<CKeptRun> runs = ListKeptRuns(m_strState, false);
        if (runs.empty()) {
            result.status = UndoStatus::NoRun;
            result.strMessage = "No run is kept for undo.";
            return result;
        }
        runId = runs.front().strId;
    }
    result.strRunId = runId;
    // A local of the whole function, so the hold also covers the removal of the run at the end.
    CRunHold hold;
    switch (hold.Take(m_strState, runId)) {
        case RunLock::Locked:
            break;
        case RunLock::Missing:
            result.status = UndoStatus::NoRun;
            result.strMessage = NoSuchRunText(runId);
            return result;
        case RunLock::Busy:
            result.status = UndoStatus::Busy;
            result.strMessage = "The run " + runId + " is being undone or forgotten by another program.";
            return result;
        case RunLock::Refused:
        case RunLock::Failed:
            result.status = UndoStatus::Refused;
            result.strMessage = "The run " + runId +
                                " was not undone: its folder belongs to another user, others "
                                "may write to it, or it cannot be read. No file was changed.";
            return result;
    }
    CKeptRun run;
    // The run's ledgers are read below; the list need not count them.
    for (CKeptRun& kept : ListKeptRuns(m_strState, false))
        if (kept.strId == runId) run = std::move(kept);
    // The run is looked up again now that it is held, as an earlier listing may be out of date. If
    // it is not found, its id stays empty and the undo is refused.
    if (run.strId.empty() || !OpenLedgers(run)) {
        result.status = UndoStatus::Refused;
        result.strMessage = "The run " + runId +
                            " was not undone: its journal is damaged, cut short, or not your "
                            "own. No file was changed.";
        return result;
    }
    // Needs the names gathered by OpenLedgers. Undoing with a ledger absent would put back some
    // files and pass over others without a word.
    if (const std::string missing = MissingLedgers(run); !missing.empty()) {
        result.status = UndoStatus::Refused;
        result.strMessage = "The run " + runId + " was not undone: part of its journal is missing (" +
                            missing + "), so the files it changed cannot all be put back. No file "
                            "was changed.";
        return result;
    }
    GroupFiles();

    // Round one: every file read and every former content checked; nothing written.
    std::vector<Check> checks(m_files.size());
    std::uint64_t journalBytes = 0;
    // Sized once, so that index i means the same file in m_files, checks and result.files.
    result.files.resize(m_files.size());
    for (std::size_t i = 0; i < m_files.size(); ++i) {
        // Nothing has been written yet, so no file is worth listing.
        if (Cancelled()) {
            result.status = UndoStatus::Cancelled;
            result.files.clear();
            return result;
        }
        CUndoFile& file = result.files[i];
        file.strPath = m_files[i].Last().strPath;
        CExclusiveFile handle;
        checks[i] = Examine(m_files[i], handle, file.strReason);
        if (checks[i] == Check::Damaged || checks[i] == Check::NoMemory) {
            result.status = UndoStatus::Refused;
            result.strMessage =
                checks[i] == Check::NoMemory
                    ? "The run " + runId + " was not undone: there was not enough memory to "
                      "read the former content kept for " + file.strPath + ". No file was changed."
                    : "The run " + runId + " was not undone: the former content kept for " +
                          file.strPath + " does not match what the run recorded. No file was changed.";
            result.files.clear();
            return result;
        }
        if (checks[i] == Check::Restore) {
            // Adds up the room for this file's record in the undo's journal: the head, the path,
            // 16 bytes for each range and the content bytes of both sides. A path of 20 bytes with
            // 3 ranges takes 68 bytes besides the head and the content. It must be done now,
            // before the next Examine replaces both buffers.
            const CChangePlan plan = PlanChanges(m_current.view(), m_former.view());
            journalBytes += kRecordHeadSize + file.strPath.size() + 16 * plan.ranges.size() +
                            FormerBytesSize(plan, m_current.size()) +
                            FormerBytesSize(plan, m_former.size());
        }
        Progress(false, i + 1);
    }

    // Round two: the files written back through the undo's own journal, which is
    // reserved whole first, so that a full disk stops it before the first file.
    CRunDescription description{run.strWhere, run.edits, runId};
    CRunKeeper keeper(m_strState, description, m_options.bKeep, m_options.limits);
    // The session's callback writes here by reference, so this has to be declared before the
    // session and outlive it.
    std::string lastReason;
    CEditSession session(
        [&lastReason](const std::string&, const std::string& reason) { lastReason = reason; },
        m_strState);
    session.SetDurable(m_options.bDurable);
    session.SetRun(keeper.LedgerRun());
    std::string reason;
    // On failure the ledger is closed and the keeper ended with no files restored, in the same
    // order as after a full undo.
    if (!session.ReserveJournal(journalBytes, reason)) {
        session.CloseLedger();
        keeper.End(RunEnding::Finished, 0);
        result.status = UndoStatus::NoRoom;
        result.strMessage = "The run " + runId + " was not undone: " + reason + ". No file was changed.";
        result.files.clear();
        return result;
    }
    // Stays true only while each file is either restored or already back; it decides between Done
    // and Partly, and whether the old run may go.
    bool whole = true;
    for (std::size_t i = 0; i < m_files.size(); ++i) {
        CUndoFile& file = result.files[i];
        // What round one settled is not examined again, and its reason is kept for the report.
        if (checks[i] != Check::Restore) {
            file.outcome = checks[i] == Check::AlreadyBack ? Outcome::AlreadyBack : Outcome::LeftAlone;
            whole = whole && checks[i] == Check::AlreadyBack;
            Progress(true, i + 1);
            continue;
        }
        if (Cancelled()) {
            result.status = UndoStatus::Cancelled;
            // Only the files reached stay in the result: a cancel at index 5 of 10 leaves five
            // entries.
            result.files.resize(i);
            break;
        }
        // Examined anew, because the file may have changed since round one and the buffers no
        // longer hold its content. The handle stays open from this check to the write, so what is
        // replaced is what was checked.
        CExclusiveFile handle;
        file.strReason.clear();
        switch (Examine(m_files[i], handle, file.strReason)) {
            case Check::Restore:
                // Cleared so that a reason from an earlier file cannot be shown for this one.
                lastReason.clear();
                if (session.WriteContent(handle, file.strPath, m_current.view(), m_former.view()) ==
                    FileEditStatus::Updated) {
                    file.outcome = Outcome::Restored;
                    ++result.nRestored;
                } else {
                    file.outcome = Outcome::Failed;
                    // The callback may not have given a reason, and the report needs one.
                    file.strReason = lastReason.empty() ? "it could not be written" : lastReason;
                    whole = false;
                }
                break;
            case Check::AlreadyBack:
                file.outcome = Outcome::AlreadyBack;
                break;
            case Check::LeftAlone:
                file.outcome = Outcome::LeftAlone;
                whole = false;
                break;
            case Check::Damaged:
                file.outcome = Outcome::Failed;
                file.strReason = "its kept former content no longer matches what the run recorded";
                whole = false;
                break;
            case Check::NoMemory:
                file.outcome = Outcome::Failed;
                file.strReason = "there was not enough memory to put it back";
                whole = false;
                break;
        }
        Progress(true, i + 1);
    }
    session.CloseLedger();
    result.strKeepNote =
        keeper.End(result.status == UndoStatus::Cancelled ? RunEnding::Stopped : RunEnding::Finished,
                   result.nRestored);
    // The old run stays kept after a cancel or a partial undo. Undoing it again finds the files
    // already restored as AlreadyBack and goes on with the rest.
    if (result.status == UndoStatus::Cancelled) return result;
    result.status = whole ? UndoStatus::Done : UndoStatus::Partly;
    // Its former content is back everywhere: the run has nothing left to undo.
    if (whole) RemoveKeptRun(m_strState, runId);
    return result;
}

}  // namespace

CUndoResult UndoRun(const std::string& stateFolder, const std::string& runId,
                    const CUndoOptions& options, const CUndoEvents& events) {
    // Strings and vectors throw when memory runs out, while Examine returns NoMemory for its
    // buffers; the caller gets a CUndoResult either way.
    try {
        CUndo undo(stateFolder, options, events);
        return undo.Run(runId);
    } catch (const std::bad_alloc&) {
        CUndoResult result;
        result.status = UndoStatus::Refused;
        result.strRunId = runId;
        result.strMessage = "The undo stopped: there was not enough memory.";
        return result;
    }
}

// With one file restored and two left, the short form reads "Run undone: 1 file put back, 2 files
// left as they are". Files already back are not mentioned.
std::string UndoSummaryText(const CUndoResult& result, bool withId) {
    std::size_t left = 0;
    for (const CUndoFile& file : result.files)
        if (file.outcome == Outcome::LeftAlone || file.outcome == Outcome::Failed) ++left;
    std::string text = (withId ? "Undid run " + result.strRunId : std::string("Run undone")) + ": " +
                       std::to_string(result.nRestored) +
                       (result.nRestored == 1 ? " file" : " files") + " put back";
    if (left) text += ", " + std::to_string(left) + (left == 1 ? " file left as it is" : " files left as they are");
    if (result.status == UndoStatus::Cancelled) text += " (cancelled before the end)";
    return text;
}

std::string UndoFileText(const CUndoFile& file) {
    switch (file.outcome) {
        case Outcome::Restored:
            return file.strPath + ": put back";
        case Outcome::AlreadyBack:
            return file.strPath + ": holds its former content already";
        case Outcome::LeftAlone:
            return file.strPath + ": left as it is: " + file.strReason;
        case Outcome::Failed:
            return file.strPath + ": not put back: " + file.strReason;
    }
    // Reached only by a value outside the enumeration.
    return {};
}

std::string NoSuchRunText(std::string_view runId) {
    return "No run with the id " + std::string(runId) + " is kept for undo.";
}

}  // namespace qf
