#include "engine/file_edits.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/beside_thread.h"
#include "engine/change_ranges.h"
#include "engine/content_hash.h"
#include "platform/memory_info.h"

namespace qf {

std::string_view CriterionFailureReason(CriterionResult result) {
    switch (result) {
        case CriterionResult::Unconvertible: return kUnconvertibleReason;
        case CriterionResult::Undecodable: return kUndecodableReason;
        case CriterionResult::BadCriterion: return kBadCriterionReason;
        default: return kNoMemoryReason;
    }
}

namespace {

// Refuse files larger than an eighth of the physical memory: an edit holds the
// former and the new content at once, and other programs need room too.
std::uint64_t DefaultMaxFileSize() {
    const std::uint64_t memory = PhysicalMemoryBytes();
    return memory ? memory / 8 : std::uint64_t{1} << 30;
}

bool IsUnder(const std::string& path, const std::string& folder) {
    if (folder == "/") return true;
    std::string_view base(folder);
    if (base.ends_with('/')) base.remove_suffix(1);
    return path.size() > base.size() && path.starts_with(base) && path[base.size()] == '/';
}

// Writes the new bytes of every span, in ascending order.
bool WriteSpansOf(CExclusiveFile& file, const std::vector<CChangeRange>& spans,
                  std::string_view bytes) {
    for (const CChangeRange& span : spans)
        if (!file.WriteAt(span.offset, RangeBytes(bytes, span))) return false;
    return true;
}

// The record's hashes of both contents. A large content's former bytes are hashed on a
// second thread meanwhile: each hash is a pass over hundreds of MiB.
void HashContents(std::string_view former, const CFreshContent& fresh, CLedgerRecord& record) {
    constexpr std::size_t kLargeContent = std::size_t{8} << 20;
    if (former.size() >= kLargeContent) {
        CBesideThread formerHash([&] { record.nOldHash = ContentHash(former); });
        record.nNewHash = fresh.Hash();
        formerHash.Join();
    } else {
        record.nOldHash = ContentHash(former);
        record.nNewHash = fresh.Hash();
    }
}

}  // namespace

std::string TooLargeReason(std::uint64_t limit) {
    const bool gib = limit >= (std::uint64_t{1} << 30);
    const double units = static_cast<double>(limit) / static_cast<double>(std::uint64_t{1} << (gib ? 30 : 20));
    // One decimal, cut rather than rounded up, so that the limit is never overstated.
    const auto tenths = static_cast<std::uint64_t>(units * 10);
    return "it is larger than the " + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) +
           (gib ? " GiB" : " MiB") + " this machine can edit at once";
}

std::string FileAccessMessageText(std::string_view path) {
    std::string text(kFileAccessMessage.substr(0, kFileAccessMessage.find("%s")));
    text += path;
    return text;
}

std::string FileAccessMessageText(std::string_view path, std::string_view reason) {
    std::string text = FileAccessMessageText(path);
    if (!reason.empty()) {
        text += '\n';
        text += reason;
    }
    return text;
}

CEditSession::CEditSession(FileAccessReporter reporter, std::string journalFolder)
    : m_reporter(std::move(reporter)),
      m_ledger(std::move(journalFolder)),
      m_nMaxFileSize(DefaultMaxFileSize()) {}

FileEditStatus CEditSession::Fail(const std::string& path, const std::string& reason) {
    if (m_reporter) m_reporter(path, reason);
    return FileEditStatus::Unchanged;
}

// Replace tells a missing and a refused file apart, without a message; every other
// failure to open is the file-access message and Unchanged.
FileEditStatus CEditSession::OpenFailure(OpenError error, bool tellMissingFile,
                                         const std::string& path, const std::string& reason) {
    if (tellMissingFile && error == OpenError::DoesNotExist) return FileEditStatus::NotFound;
    if (tellMissingFile && error == OpenError::AccessDenied) return FileEditStatus::ReadOnly;
    return Fail(path, reason);
}

bool CEditSession::OutsideChosenFolders(const CExclusiveFile& file) const {
    if (m_chosenFolders.empty()) return false;
    const std::string real = file.CanonicalPath();
    // A file whose place cannot be told is not said to be outside: writing it fails
    // later, with that reason.
    if (real.empty()) return false;
    for (const std::string& folder : m_chosenFolders)
        if (IsUnder(real, folder)) return false;
    return true;
}

FileEditStatus CEditSession::Commit(std::unique_ptr<CExclusiveFile>& file, const std::string& path,
                                    std::vector<EditCriterion> chain) {
    const std::string_view former = m_former;
    if (m_hunks.bUnbuilt) {
        CFreshContent fresh(former, std::move(m_hunks.unbuiltWith), m_hunks.nUnbuiltSize);
        return WriteJournaled(*file, path, former, fresh, std::move(chain), &m_hunks);
    }
    CFreshContent fresh(m_newContent.view());
    if (m_bDurable && m_nStageLimit > 0 && std::max<std::uint64_t>(former.size(), fresh.Size()) <= kStageUpTo)
        return Stage(std::move(file), path, former, fresh.Whole(), std::move(chain));
    return WriteJournaled(*file, path, former, fresh, std::move(chain), &m_hunks);
}

FileEditStatus CEditSession::WriteContent(CExclusiveFile& file, const std::string& path,
                                          std::string_view former, std::string_view fresh) {
    CFreshContent built(fresh);
    return WriteJournaled(file, path, former, built, {}, nullptr);
}

bool CEditSession::TakesShiftedPlan(const CHunkLog& log, std::uint64_t formerSize,
                                    std::uint64_t newSize) const {
    // A large growing or shrinking Replace keeps only its replaced parts; a durable
    // run keeps the tail, which one flush puts on the disk before the file is written.
    // What it spares is told by the tail from the first replaced part on (the contents
    // differ there or a little after it), so that the contents are not compared for a
    // plan that is not taken.
    if (!log.bUsable || log.ranges.empty() || m_bDurable || formerSize == newSize) return false;
    const std::uint64_t largest = std::max(formerSize, newSize);
    if (largest < m_nShiftFrom) return false;
    const std::uint64_t first = log.ranges.front().offset;
    const std::uint64_t tailFromFirstPart = first < formerSize ? formerSize - first : 0;
    return !m_bShiftWhenCheaper || ShiftedRecordPays(log, m_nShiftChunk, tailFromFirstPart, largest);
}

bool CEditSession::MayBuildLarge() {
    if (!m_largeTurn.mayBuild || m_largeTurn.mayBuild()) return true;
    m_bAbandoned = true;
    return false;
}

std::string CEditSession::MakeRecord(const CExclusiveFile& file, std::string_view former,
                                     CFreshContent& fresh, std::vector<EditCriterion> chain,
                                     CLedgerRecord& record, CHunkLog* hunks) {
    record.strPath = file.CanonicalPath();
    if (record.strPath.empty()) return "its place on the disk cannot be told";
    record.identity = file.Identity();
    record.nOldSize = former.size();
    record.nNewSize = fresh.Size();
    record.chain = std::move(chain);
    record.bKeepLineBreaks = m_lineBreaks == LineBreaks::File;
    record.bStoresNew = record.chain.empty();
    const bool takeShifted = hunks && TakesShiftedPlan(*hunks, former.size(), fresh.Size());
    // An unbuilt content is made from the log's parts: whole now, unless the write
    // makes it chunk by chunk.
    if (!takeShifted && !fresh.Built()) {
        if (!hunks) return "its edit could not be planned";
        fresh.SetParts(hunks->ranges, hunks->newLengths);
        if (!fresh.BuildInto(m_newContent)) return std::string(kNoMemoryReason);
    }
    const bool shifted =
        takeShifted && MakeShiftedPlan(*hunks, former.size(), fresh.Size(), m_nShiftChunk, record.plan);
    if (shifted) {
        fresh.SetParts(record.plan.ranges, record.plan.newLengths);
    } else {
        if (!fresh.Built()) return "its edit could not be planned";
        record.plan = PlanChanges(former, fresh.Whole());
    }
    HashContents(former, fresh, record);
    return {};
}

// Writes 'fresh' over the file whose content is 'former': the record first, then only
// the changed ranges. 'chain' made the one from the other; without one, the record
// keeps the new bytes too.
FileEditStatus CEditSession::WriteJournaled(CExclusiveFile& file, const std::string& path,
                                            std::string_view former, CFreshContent& fresh,
                                            std::vector<EditCriterion> chain, CHunkLog* hunks) {
    CLedgerRecord record;
    const FileEditStatus outcome = WriteRecorded(file, path, former, fresh, std::move(chain), hunks, record);
    // A shifted plan's arrays go back to the log that the next file's Replace fills, so
    // that it writes into memory already had rather than fresh pages.
    if (record.plan.bShifted) m_stepHunks.TakeBack(record.plan);
    return outcome;
}

FileEditStatus CEditSession::WriteRecorded(CExclusiveFile& file, const std::string& path,
                                           std::string_view former, CFreshContent& fresh,
                                           std::vector<EditCriterion> chain, CHunkLog* hunks,
                                           CLedgerRecord& record) {
    if (const std::string why = MakeRecord(file, former, fresh, std::move(chain), record, hunks); !why.empty())
        return Fail(path, why);
    const std::vector<CChangeRange> spans = WriteSpans(record.plan);

    // Another process may have written to the file since it was read. Looked at right
    // before the record goes to the ledger, and again right before the first byte
    // changes, since appending the record takes time.
    if (FileEditStatus outcome; !StillAsRead(file, path, outcome)) return outcome;
    std::uint64_t offset = 0;
    std::string reason;
    // A shifted record's replaced parts are many and small: their former bytes are
    // gathered once, for the ledger and for a rollback.
    if (record.plan.bShifted && !GatherReplacedParts(record.plan, former))
        return Fail(path, std::string(kNoMemoryReason));
    if (!m_ledger.Append(record, former, fresh.Whole(), m_bDurable, offset, reason,
                         record.plan.bShifted ? &m_shift.kept : nullptr))
        return Fail(path, reason);
    if (const FileEditStatus outcome = WriteAppended(file, path, record.plan, spans, former, fresh, offset);
        outcome != FileEditStatus::Updated)
        return outcome;
    if ((m_bDurable && !file.Sync()) || !m_ledger.MarkDone(offset))
        return RollBack(file, path, record.plan, spans, former, offset);
    if (!file.Close()) Fail(path, std::strerror(errno));
    return FileEditStatus::Updated;
}

FileEditStatus CEditSession::WriteAppended(CExclusiveFile& file, const std::string& path,
                                           const CChangePlan& plan,
                                           const std::vector<CChangeRange>& spans,
                                           std::string_view former, const CFreshContent& fresh,
                                           std::uint64_t offset) {
    if (FileEditStatus outcome; !StillAsRead(file, path, outcome)) {
        // The file was never written: its record is taken back, or, should that fail
        // (it is not the ledger's last one), stays active and the next start finds the
        // file as it is and keeps it.
        m_ledger.Withdraw(offset);
        return outcome;
    }
    if (fresh.Size() > former.size() && !file.Reserve(fresh.Size())) {
        m_ledger.MarkDone(offset);
        return Fail(path, std::strerror(errno));
    }
    if (plan.bShifted ? !WriteShiftedRecord(file, plan, former, fresh, offset)
                      : !WriteSpansOf(file, spans, fresh.Whole()))
        return RollBack(file, path, plan, spans, former, offset);
    // Before the cut: a file now longer than what was written holds bytes that another
    // process added meanwhile (at its former end), and cutting would destroy them. So
    // it is not cut and is told; its record stays done, with the former bytes for undo.
    CFileStamp now;
    if (!file.StampNow(now)) return RollBack(file, path, plan, spans, former, offset);
    if (now.size != std::max<std::uint64_t>(former.size(), fresh.Size())) {
        if (m_bDurable) file.Sync();
        m_ledger.MarkDone(offset);
        Fail(path, std::string(kChangedWhileWrittenReason));
        return FileEditStatus::Failed;
    }
    if (fresh.Size() < former.size() && !file.CutTo(fresh.Size()))
        return RollBack(file, path, plan, spans, former, offset);
    return FileEditStatus::Updated;
}

FileEditStatus CEditSession::Stage(std::unique_ptr<CExclusiveFile> file, const std::string& path,
                                   std::string_view former, std::string_view fresh,
                                   std::vector<EditCriterion> chain) {
    CStagedWrite staged;
    CFreshContent built(fresh);
    if (const std::string why = MakeRecord(*file, former, built, std::move(chain), staged.record); !why.empty())
        return Fail(path, why);
    if (FileEditStatus outcome; !StillAsRead(*file, path, outcome)) return outcome;
    staged.spans = WriteSpans(staged.record.plan);
    staged.former.assign(former);
    staged.fresh.assign(fresh);
    staged.path = path;
    staged.file = std::move(file);
    m_nStagedBytes += former.size() + fresh.size();
    m_staged.push_back(std::move(staged));
    return FileEditStatus::Updated;
}

std::vector<FileEditStatus> CEditSession::FlushStaged(const std::function<void(std::size_t)>& select) {
    std::vector<CStagedWrite> staged;
    staged.swap(m_staged);
    m_nStagedBytes = 0;
    std::vector<FileEditStatus> results(staged.size(), FileEditStatus::Updated);

    // A file changed since it was read is left out before the records go to the ledger.
    std::vector<CLedgerAppend> items;
    std::vector<std::size_t> itemOf;
    for (std::size_t i = 0; i < staged.size(); ++i) {
        select(i);
        if (FileEditStatus outcome; !StillAsRead(*staged[i].file, staged[i].path, outcome)) {
            results[i] = outcome;
            continue;
        }
        items.push_back({&staged[i].record, staged[i].former, staged[i].fresh});
        itemOf.push_back(i);
    }
    // Every record on the disk, with one flush, before the first byte of any file changes.
    std::vector<std::uint64_t> offsets(items.size());
    std::string reason;
    if (!items.empty() && !m_ledger.AppendAll(items, true, offsets, reason)) {
        for (const std::size_t i : itemOf) {
            select(i);
            results[i] = Fail(staged[i].path, reason);
        }
        return results;
    }
    std::vector<CExclusiveFile*> written;
    std::vector<std::size_t> writtenOf;
    for (std::size_t n = 0; n < items.size(); ++n) {
        const std::size_t i = itemOf[n];
        CStagedWrite& write = staged[i];
        write.offset = offsets[n];
        select(i);
        results[i] = WriteAppended(*write.file, write.path, write.record.plan, write.spans,
                                   write.former, CFreshContent(write.fresh), write.offset);
        if (results[i] != FileEditStatus::Updated) continue;
        written.push_back(write.file.get());
        writtenOf.push_back(i);
    }
    // Every file written on the disk, with one flush of each file system, before any
    // record is marked done: a done record always has its new content on the disk.
    const bool flushed = SyncAll(written);
    for (const std::size_t i : writtenOf) {
        CStagedWrite& write = staged[i];
        select(i);
        if (!flushed || !m_ledger.MarkDone(write.offset)) {
            results[i] = RollBack(*write.file, write.path, write.record.plan, write.spans,
                                  write.former, write.offset);
            continue;
        }
        if (!write.file->Close()) Fail(write.path, std::strerror(errno));
    }
    return results;
}

bool CEditSession::StillAsRead(CExclusiveFile& file, const std::string& path,
                               FileEditStatus& outcome) {
    switch (file.CheckAsRead()) {
        case FileCheck::AsRead:
            return true;
        case FileCheck::Changed:
            Fail(path, std::string(kChangedMeanwhileReason));
            outcome = FileEditStatus::Failed;
            return false;
        case FileCheck::Failed:
            break;
    }
    outcome = Fail(path, std::strerror(errno));
    return false;
}

FileEditStatus CEditSession::RollBack(CExclusiveFile& file, const std::string& path,
                                      const CChangePlan& plan,
                                      const std::vector<CChangeRange>& spans,
                                      std::string_view former, std::uint64_t offset) {
    // Nothing may allocate before the former bytes are back.
    const char* why = std::strerror(errno);
    const bool mapped = m_formerMapping.IsMapped() && former.data() == m_formerMapping.view().data();
    // Put the former bytes back; should that fail too, the record stays active and
    // the next start restores the file.
    const bool back = plan.bShifted ? RestoreShiftedRecord(file)
                      : mapped      ? CopyFormerFromLedger(file, plan, former.size(), offset)
                                    : WriteSpansOf(file, spans, former);
    if (back &&
        file.CutTo(former.size()) &&
        (!m_bDurable || file.Sync()) && m_ledger.MarkDone(offset))
        return Fail(path, why);
    m_ledger.MarkGivenUp(offset);
    Fail(path, std::string(why) +
                   "; the former content could not be put back yet, and will be at the "
                   "next start");
    return FileEditStatus::Failed;
}

bool CEditSession::WriteShiftedRecord(CExclusiveFile& file, const CChangePlan& plan,
                                      std::string_view former, const CFreshContent& fresh,
                                      std::uint64_t offset) {
    m_shift.seq = 0;
    m_shift.started = 0;
    m_shift.plan = &plan;
    m_shift.offset = offset;
    m_shift.formerSize = former.size();
    m_shift.newSize = fresh.Size();
    m_shift.fresh = fresh.Whole();
    // All a rollback needs is made before the first byte changes, so that it needs no
    // memory then: the replaced parts' former bytes (gathered before the record was
    // appended) and a chunk's room; and the room the new content is made in.
    try {
        m_shift.scratch.resize(plan.nShiftChunk);
        m_shift.room.resize(fresh.Built() ? 0 : plan.nShiftChunk);
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return false;
    }
    const CShiftLayout layout(plan, former.size(), fresh.Size());
    return WriteShifted(file, layout, former, fresh,
                        [this](std::uint64_t seq, std::uint64_t chunk, std::string_view bytes) {
                            return WriteShiftSlot(seq, chunk, bytes);
                        },
                        m_shift.seq, m_shift.started, m_shift.room);
}

bool CEditSession::GatherReplacedParts(const CChangePlan& plan, std::string_view former) {
    try {
        m_shift.kept.clear();
        m_shift.kept.reserve(FormerBytesSize(plan, former.size()));
        for (const CChangeRange& range : plan.ranges) m_shift.kept += RangeBytes(former, range);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool CEditSession::WriteShiftSlot(std::uint64_t seq, std::uint64_t chunk, std::string_view bytes) {
    char head[kShiftSlotHeadSize];
    EncodeShiftSlotHead(m_shift.offset, seq, chunk, bytes, head);
    return m_ledger.WriteShiftSlot(m_shift.offset, *m_shift.plan, seq, std::string_view(head, sizeof head),
                                   bytes);
}

bool CEditSession::RestoreShiftedRecord(CExclusiveFile& file) {
    if (m_shift.started == 0) return true;  // not a byte of the file changed
    const CShiftLayout layout(*m_shift.plan, m_shift.formerSize, m_shift.newSize);
    const CFormerFromNew rebuild(*m_shift.plan, m_shift.formerSize, m_shift.newSize, m_shift.kept);
    const std::uint64_t last = m_shift.started - 1;
    const CChangeRange lastPart = layout.FormerPart(last);
    const std::uint64_t lastSeq = m_shift.seq;
    // A content made as it was written is not in memory: a moved byte is read where the
    // write put it. The chunk the write was at may be half written: its former bytes
    // are its slot's, and it comes back first. Every other chunk was written whole, and
    // the new bytes a chunk's former ones are made from lie in chunks not put back yet
    // (shifted_write.h), read a block at a time into the room the write made them in.
    std::uint64_t blockAt = 0, blockSize = 0;
    const auto readNew = [&](std::uint64_t at, std::uint64_t size, char* into) {
        while (size > 0) {
            if (at < blockAt || at >= blockAt + blockSize) {
                blockAt = at;
                blockSize = std::min<std::uint64_t>(m_shift.room.size(), m_shift.newSize - std::min(at, m_shift.newSize));
                if (blockSize == 0 || !file.ReadAt(blockAt, m_shift.room.data(), static_cast<std::size_t>(blockSize))) {
                    blockSize = 0;
                    return false;
                }
            }
            const std::uint64_t n = std::min(size, blockAt + blockSize - at);
            std::memcpy(into, m_shift.room.data() + (at - blockAt), static_cast<std::size_t>(n));
            into += n;
            at += n;
            size -= n;
        }
        return true;
    };
    const auto formerOfUnbuilt = [&](std::uint64_t begin, std::uint64_t end, char* out) {
        if (begin == lastPart.offset && end == lastPart.offset + lastPart.length)
            return m_ledger.ReadShiftSlot(m_shift.offset, *m_shift.plan, lastSeq, out,
                                          static_cast<std::size_t>(end - begin));
        return rebuild.Copy(readNew, begin, end, out);
    };
    const bool built = m_shift.room.empty();
    return RestoreShifted(
        file, layout, last,
        [&](std::uint64_t begin, std::uint64_t end, char* out) {
            return built ? rebuild.Copy(m_shift.fresh, begin, end, out) : formerOfUnbuilt(begin, end, out);
        },
        [this](std::uint64_t seq, std::uint64_t chunk, std::string_view bytes) {
            return WriteShiftSlot(seq, chunk, bytes);
        },
        m_shift.seq, m_shift.scratch);
}

bool CEditSession::CopyFormerFromLedger(CExclusiveFile& file, const CChangePlan& plan,
                                        std::uint64_t formerSize, std::uint64_t offset) {
    char chunk[64 * 1024];
    std::uint64_t kept = 0;  // former bytes of the ranges before this one
    for (const CChangeRange& range : plan.ranges) {
        if (range.offset >= formerSize) break;
        const std::uint64_t length = std::min(range.length, formerSize - range.offset);
        for (std::uint64_t done = 0; done < length;) {
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof chunk, length - done));
            if (!m_ledger.ReadFormerBytes(offset, kept + done, chunk, n) ||
                !file.WriteAt(range.offset + done, std::string_view(chunk, n)))
                return false;
            done += n;
        }
        kept += length;
    }
    return true;
}

FileEditStatus CEditSession::ReplaceInFile(const std::string& path, std::string_view text,
                                           std::string_view replacement) {
    const EditCriterion criterion{CriterionKind::Replace, std::string(text),
                                  std::string(replacement)};
    return Apply(criterion, path);
}

FileEditStatus CEditSession::AddToEveryLine(const std::string& path, std::string_view text,
                                            bool atStart) {
    const EditCriterion criterion{
        atStart ? CriterionKind::AddToLineStart : CriterionKind::AddToLineEnd, std::string(text), {}};
    return Apply(criterion, path);
}

FileEditStatus CEditSession::AddToFile(const std::string& path, std::string_view text,
                                       bool atStart) {
    const EditCriterion criterion{
        atStart ? CriterionKind::AddToFileStart : CriterionKind::AddToFileEnd, std::string(text), {}};
    return Apply(criterion, path);
}

// One criterion on one file is the chain of one.
FileEditStatus CEditSession::Apply(const EditCriterion& criterion, const std::string& path) {
    const std::string* paths[] = {&path};
    FileEditStatus outcome = FileEditStatus::Unchanged;
    ApplyAll({&criterion, 1}, paths, true, {&outcome, 1});
    return outcome;
}

}  // namespace qf
