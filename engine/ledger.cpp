#include "engine/ledger.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <vector>

#include "engine/shifted_write.h"
#include "platform/fault_seam.h"
#include "platform/paths.h"

namespace qf {
namespace {

std::atomic<unsigned> g_nextLedger{0};

// run-<run id>-<number>.ledger: unique within the folder, and in the order the runs
// began.
std::string NewLedgerName(const std::string& runId) {
    return "run-" + (runId.empty() ? NewRunId() : runId) + "-" +
           std::to_string(g_nextLedger.fetch_add(1)) + ".ledger";
}

}  // namespace

std::string NewRunId() {
    static std::atomic<unsigned> nextRun{0};
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    char id[64];
    std::snprintf(id, sizeof id, "%013lld-%llu-%u", static_cast<long long>(now),
                  static_cast<unsigned long long>(CurrentProcessId()), nextRun.fetch_add(1));
    return id;
}

std::string RunIdOfLedger(std::string_view name) {
    constexpr std::string_view kPrefix = "run-";
    if (!name.starts_with(kPrefix) || !name.ends_with(kLedgerSuffix)) return {};
    name.remove_prefix(kPrefix.size());
    name.remove_suffix(kLedgerSuffix.size());
    const std::size_t dash = name.rfind('-');
    if (dash == std::string_view::npos || dash == 0) return {};
    return std::string(name.substr(0, dash));
}

std::string JournalFolderErrorText(std::string_view folder, std::string_view reason) {
    std::string text = "The journal folder ";
    if (!folder.empty()) {
        text += folder;
        text += ' ';
    }
    text += "cannot be written: ";
    text += reason;
    return text;
}

bool PrepareJournalFolder(const std::string& folder, std::string& reason) {
    if (folder.empty()) {
        reason = NoStateFolderReason();
        return false;
    }
    if (!EnsureFolder(folder)) {
        reason = std::strerror(errno);
        return false;
    }
    reason = PreparePrivateFolder(folder);
    return reason.empty();
}

// The ledger is made under a name that playback does not read, locked, and only then
// given its name: no other program's playback can ever see it unlocked and take a live
// run's ledger for a dead one's.
bool CLedger::Create(std::string& reason) {
    if (!PrepareJournalFolder(m_strFolder, reason)) return false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = JoinPath(m_strFolder, NewLedgerName(m_run.strRunId));
        const std::string fresh = path + std::string(kNewLedgerSuffix);
        const CJournalFile::Opened opened = m_file.CreateNew(fresh);
        if (opened == CJournalFile::Opened::Exists || opened == CJournalFile::Opened::Busy) continue;
        if (opened != CJournalFile::Opened::Yes) {
            reason = std::strerror(errno);
            return false;
        }
        if (!RenamePath(fresh, path)) {
            // Removed meanwhile by a playback that found it unlocked: try another name.
            const int error = errno;
            m_file.Close();
            if (error == ENOENT) continue;
            RemoveFile(fresh);
            reason = std::strerror(error);
            return false;
        }
        m_strPath = path;
        m_nEnd = 0;
        return true;
    }
    reason = "no new ledger name could be found";
    return false;
}

bool CLedger::WriteAll(std::span<std::string_view> parts, std::uint64_t offset) {
    return m_file.WriteAt(offset, parts);
}

bool CLedger::Reserve(std::uint64_t bytes, std::string& reason) {
    if (!m_file.IsOpen() && !Create(reason)) {
        reason = JournalFolderErrorText(m_strFolder, reason);
        return false;
    }
    if (bytes == 0) return true;
    if (!m_file.Allocate(m_nEnd, bytes)) {
        reason = JournalFolderErrorText(m_strFolder, std::strerror(errno));
        return false;
    }
    m_bReserved = true;
    return true;
}

bool CLedger::Append(const CLedgerRecord& record, std::string_view former, std::string_view fresh,
                     bool durable, std::uint64_t& offset, std::string& reason,
                     const std::string* gathered) {
    const CLedgerAppend item{&record, former, fresh, gathered};
    return AppendAll({&item, 1}, durable, {&offset, 1}, reason);
}

bool CLedger::AppendAll(std::span<const CLedgerAppend> items, bool durable,
                        std::span<std::uint64_t> offsets, std::string& reason) {
    if (!m_file.IsOpen() && !Create(reason)) {
        reason = JournalFolderErrorText(m_strFolder, reason);
        return false;
    }
    if (!FileOpAllowed(FileOp::JournalWrite)) {
        reason = JournalFolderErrorText(m_strFolder, std::strerror(errno));
        return false;
    }
    std::vector<CRecordMeta> metas;
    metas.reserve(items.size());  // the parts point into them
    std::vector<std::string_view> parts;
    std::uint64_t at = m_nEnd;
    std::uint64_t lastFormerAt = 0, lastFormerSize = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const CLedgerRecord& record = *items[i].pRecord;
        const std::string_view former = items[i].former, fresh = items[i].fresh;
        const std::uint64_t formerSize = FormerBytesSize(record.plan, former.size());
        // Where room was reserved, a record cut short reads as whole up to its end, with
        // zeros for the bytes not written: its bytes hash tells it. Elsewhere the ledger
        // ends where the append stopped, which its size tells, and the hash is not paid for.
        metas.push_back(EncodeRecordMetaParts(record, formerSize, m_bReserved,
                                              m_bReserved ? RecordBytesHash(record, former, fresh) : 0));
        for (const std::string_view part : metas.back().Parts())
            if (!part.empty()) parts.push_back(part);
        std::uint64_t newSize = 0;
        if (items[i].pGathered) {
            parts.push_back(*items[i].pGathered);
        } else {
            for (const CChangeRange& range : record.plan.ranges)
                if (const std::string_view bytes = RangeBytes(former, range); !bytes.empty())
                    parts.push_back(bytes);
        }
        if (record.bStoresNew) {
            for (const CChangeRange& range : record.plan.ranges)
                if (const std::string_view bytes = RangeBytes(fresh, range); !bytes.empty()) {
                    parts.push_back(bytes);
                    newSize += bytes.size();
                }
        }
        offsets[i] = at;
        lastFormerAt = at + metas.back().Size();
        lastFormerSize = formerSize;
        at += metas.back().Size() + formerSize + newSize;
        if (const std::uint64_t slots = ShiftSlotsSize(record.plan)) {
            // The slots are filled during the write; zeros are no slot.
            static const char kZeros[64 * 1024] = {};
            for (std::uint64_t left = slots; left > 0;) {
                const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(left, sizeof kZeros));
                parts.push_back(std::string_view(kZeros, n));
                left -= n;
            }
            at += slots;
        }
    }
    if (!WriteAll(parts, m_nEnd) || (durable && !m_file.Sync())) {
        reason = JournalFolderErrorText(m_strFolder, std::strerror(errno));
        // What was appended is cut off again; a record cut short is ignored anyway.
        m_file.CutTo(m_nEnd);
        return false;
    }
    if (!items.empty()) {
        m_nLast = offsets[items.size() - 1];
        m_nLastFormerAt = lastFormerAt;
        m_nLastFormerSize = lastFormerSize;
    }
    m_nEnd = at;
    m_nActive += items.size();
    return true;
}

bool CLedger::WriteState(std::uint64_t offset, LedgerState state) {
    const auto code = static_cast<std::uint32_t>(state);
    std::string_view bytes(reinterpret_cast<const char*>(&code), sizeof code);
    return m_file.IsOpen() && WriteAll({&bytes, 1}, offset + kRecordStateOffset);
}

bool CLedger::ReadFormerBytes(std::uint64_t offset, std::uint64_t at, char* into,
                              std::size_t size) {
    if (!m_file.IsOpen() || offset != m_nLast || at > m_nLastFormerSize ||
        size > m_nLastFormerSize - at)
        return false;
    return m_file.ReadAt(m_nLastFormerAt + at, into, size);
}

bool CLedger::WriteShiftSlot(std::uint64_t offset, const CChangePlan& plan, std::uint64_t seq,
                             std::string_view head, std::string_view bytes) {
    if (!m_file.IsOpen() || offset != m_nLast || !FileOpAllowed(FileOp::JournalWrite)) return false;
    std::string_view parts[] = {head, bytes};
    return WriteAll(parts, m_nLastFormerAt + m_nLastFormerSize + ShiftSlotOffset(plan, seq));
}

bool CLedger::ReadShiftSlot(std::uint64_t offset, const CChangePlan& plan, std::uint64_t seq,
                            char* into, std::size_t size) {
    if (!m_file.IsOpen() || offset != m_nLast || size > plan.nShiftChunk) return false;
    return size == 0 || m_file.ReadAt(m_nLastFormerAt + m_nLastFormerSize + ShiftSlotOffset(plan, seq) +
                                          kShiftSlotHeadSize,
                                      into, size);
}

bool CLedger::MarkDone(std::uint64_t offset) {
    if (!FileOpAllowed(FileOp::JournalMark) || !WriteState(offset, LedgerState::Done)) return false;
    --m_nActive;
    return true;
}

bool CLedger::MarkGivenUp(std::uint64_t offset) { return WriteState(offset, LedgerState::GivenUp); }

// The record is cut off rather than marked: a done record would tell undo and the kept
// run's list that the run changed a file it never wrote, and an active one would be
// played back at the next start. Cut at the record's start, the ledger is what it was
// before the Append, as when an Append fails. Room reserved for records is taken again
// (it reads as zeros, where reading stops). Should the cut fail, the record's head is
// spoilt instead, which a reader takes for the end of the ledger, and the next record
// is written over it. A crash before the cut reaches the disk leaves an active record
// of an untouched file: playback finds its former content there, or a later change
// that it keeps and reports, and loses nothing.
bool CLedger::Withdraw(std::uint64_t offset) {
    if (!m_file.IsOpen() || m_nActive == 0 || offset != m_nLast || offset >= m_nEnd) return false;
    const std::uint64_t end = m_nEnd;
    if (m_file.CutTo(offset)) {
        if (m_bReserved) m_file.Allocate(offset, end - offset);
    } else {
        static constexpr char kNoHead[kRecordStateOffset] = {};
        std::string_view spoilt(kNoHead, sizeof kNoHead);
        if (!WriteAll({&spoilt, 1}, offset)) return false;
    }
    m_nEnd = offset;
    --m_nActive;
    return true;
}

void CLedger::Close() {
    if (!m_file.IsOpen()) return;
    // Space reserved and not used is given back.
    if (m_bReserved) m_file.CutTo(m_nEnd);
    // Moved or unlinked while still locked, so that no playback can open it in between.
    // A ledger with a record left active stays for the next start's playback, which
    // puts that file back and then moves the ledger into the kept run as well.
    if (m_nActive > 0 && m_run.pPending) m_run.pPending->fetch_add(1);
    if (m_nActive == 0) {
        bool kept = false;
        if (!m_run.strKeepFolder.empty() && m_nEnd > 0) {
            const std::string target = JoinPath(m_run.strKeepFolder, LastComponent(m_strPath));
            kept = RenamePath(m_strPath, target);
            if (!kept && m_run.pIncomplete) m_run.pIncomplete->store(true);
        }
        if (!kept) RemoveFile(m_strPath);
    }
    m_file.Close();
    m_strPath.clear();
    m_nActive = 0;
    m_bReserved = false;
}

}  // namespace qf
