#include "engine/journal.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "engine/content_edits.h"
#include "engine/content_hash.h"
#include "engine/kept_runs.h"
#include "engine/ledger.h"
#include "engine/ledger_record.h"
#include "engine/shifted_write.h"
#include "platform/byte_buffer.h"
#include "platform/dir_listing.h"
#include "platform/exclusive_file.h"
#include "platform/journal_file.h"
#include "platform/path_info.h"
#include "platform/paths.h"

namespace qf {
namespace {

using Kind = CPlaybackNotice::Kind;

constexpr std::string_view kKeptFolder = "kept/";

// The former content, from the file's bytes outside the changed ranges and the
// record's bytes inside them; false unless it is exactly what was recorded.
bool RebuildFormer(std::string_view current, const CLedgerRecord& record,
                   std::string_view formerBytes, CByteBuffer& out) {
    return RebuildContent(current, record.plan, record.nOldSize, record.nOldHash, formerBytes, out);
}

// The new content, made again by the record's criteria from the former one, or from
// the new bytes it stores; false unless it is exactly what was recorded (another code
// page can make it differ).
bool RebuildNew(std::string_view former, const CLedgerRecord& record, std::string_view newBytes,
                CByteBuffer& out) {
    if (record.bStoresNew)
        return RebuildContent(former, record.plan, record.nNewSize, record.nNewHash, newBytes, out);
    CByteBuffer scratch;
    if (!out.Assign(former)) return false;
    for (const EditCriterion& criterion : record.chain) {
        if (ApplyCriterion(criterion, out.view(), scratch,
                           record.bKeepLineBreaks ? LineBreaks::File : LineBreaks::CrLf) !=
            CriterionResult::Changed)
            return false;
        out.Swap(scratch);
    }
    return out.size() == record.nNewSize && ContentHash(out.view()) == record.nNewHash;
}

// What a write or a rollback in progress can leave: a length between the two, and
// every byte the former or the new one at its place.
bool IsInterruptedMix(std::string_view current, std::string_view former, std::string_view fresh) {
    const std::size_t shortest = std::min(former.size(), fresh.size());
    const std::size_t longest = std::max(former.size(), fresh.size());
    if (current.size() < shortest || current.size() > longest) return false;
    for (std::size_t i = 0; i < current.size(); ++i) {
        const bool isFormer = i < former.size() && current[i] == former[i];
        const bool isNew = i < fresh.size() && current[i] == fresh[i];
        if (!isFormer && !isNew) return false;
    }
    return true;
}

// Writes a copy of 'bytes' into the kept folder under the file's name and a time
// stamp, never over another copy. Returns its path, or "" when it could not be made.
std::string KeepCopy(const std::string& folder, const std::string& path, std::string_view bytes) {
    const std::string kept = JoinPath(folder, kKeptFolder);
    if (!EnsureFolder(kept)) return {};
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    const std::string base = LastComponent(path) + "." + std::to_string(now) + ".former";
    for (int n = 1; n < 1000; ++n) {
        const std::string copy = JoinPath(kept, n == 1 ? base : base + "." + std::to_string(n));
        CJournalFile file;
        const CJournalFile::Opened opened = file.CreateNew(copy);
        if (opened == CJournalFile::Opened::Exists) continue;
        if (opened != CJournalFile::Opened::Yes) return {};
        const std::string_view parts[] = {bytes};
        const bool ok = file.WriteAt(0, parts) && file.Sync();
        file.Close();
        if (ok) return copy;
        RemoveFile(copy);
        return {};
    }
    return {};
}

// The file's present bytes with the record's former bytes put back into its ranges,
// made even when the result is not the recorded former content: what a file changed by
// someone else after the crash held before the edit, as far as the record knows it.
bool PatchFormerRanges(std::string_view current, const CLedgerRecord& record,
                       std::string_view formerBytes, CByteBuffer& out) {
    const CChangePlan& plan = record.plan;
    if (plan.bTail) {
        const std::uint64_t start = std::min<std::uint64_t>(plan.ranges.front().offset, current.size());
        return out.Assign(current.substr(0, start)) && out.Append(formerBytes);
    }
    if (!out.Assign(current)) return false;
    for (const CChangeRange& range : plan.ranges) {
        const std::string_view bytes = RangeBytes(formerBytes, {0, range.length});
        formerBytes.remove_prefix(bytes.size());
        if (range.offset > out.size()) break;  // the file is shorter now than this range
        const std::size_t inside = std::min<std::size_t>(bytes.size(), out.size() - range.offset);
        std::memcpy(out.data() + range.offset, bytes.data(), inside);
        if (inside < bytes.size() && !out.Append(bytes.substr(inside))) return false;
    }
    return true;
}

// Where a shifted write stopped, as its slots tell: 'any' is false before its first
// slot, else 'chunk' may be half written and 'seq' is the highest number used.
struct CShiftProgress {
    bool any = false;
    std::uint64_t seq = 0;
    std::uint64_t chunk = 0;
    std::vector<char> slotBytes;  // the former bytes of that chunk
};

bool ReadShiftProgress(CJournalFile& ledger, const CFoundRecord& found, const CShiftLayout& layout,
                       CShiftProgress& progress) {
    const std::uint64_t chunkRoom = found.record.plan.nShiftChunk;
    std::vector<char> slot(kShiftSlotHeadSize + chunkRoom);
    for (std::uint64_t s = 0; s < 2; ++s) {
        if (!ledger.ReadAt(found.nSlotsOffset + ShiftSlotOffset(found.record.plan, s), slot.data(), slot.size()))
            return false;
        std::uint64_t seq = 0, chunk = 0;
        const std::string_view head(slot.data(), kShiftSlotHeadSize);
        const std::string_view bytes(slot.data() + kShiftSlotHeadSize, chunkRoom);
        if (!DecodeShiftSlot(head, found.nOffset, layout, bytes, seq, chunk)) continue;
        if (progress.any && seq <= progress.seq) continue;
        progress.any = true;
        progress.seq = seq;
        progress.chunk = chunk;
        progress.slotBytes.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(layout.FormerPart(chunk).length));
    }
    return true;
}

// The former content of a file that a shifted write may have left part way: the file's
// own bytes where it was not written yet, the slot's in the chunk it may have been
// writing, and the moved bytes where they went. False unless it is exactly what was
// recorded.
bool RebuildShiftedFormer(std::string_view current, const CLedgerRecord& record,
                          std::string_view kept, const CShiftLayout& layout,
                          const CShiftProgress& progress, CByteBuffer& out) {
    const std::uint64_t formerSize = record.nOldSize;
    if (!progress.any) {
        return current.size() >= formerSize && out.Assign(current.substr(0, formerSize)) &&
               ContentHash(out.view()) == record.nOldHash;
    }
    if (!out.Resize(formerSize)) return false;
    const CFormerFromNew rebuild(record.plan, formerSize, record.nNewSize, kept);
    const CChangeRange chunk = layout.Chunk(progress.chunk);
    const CChangeRange part = layout.FormerPart(progress.chunk);
    const std::uint64_t chunkEnd = std::min(chunk.offset + chunk.length, formerSize);
    char* const to = out.data();
    // Before the chunk: untouched by a growing write; a shrinking one wrote it.
    const std::uint64_t before = std::min(chunk.offset, formerSize);
    const std::uint64_t untouched = layout.Growing() ? before : std::min(record.plan.ranges.front().offset, before);
    if (current.size() < untouched) return false;
    std::memcpy(to, current.data(), untouched);
    if (!rebuild.Copy(current, untouched, before, to + untouched)) return false;
    if (part.length) std::memcpy(to + part.offset, progress.slotBytes.data(), part.length);
    // After it: written by a growing write; a shrinking one has not come there, unless
    // it cut the file at its end (and the file may have grown again since).
    const auto rest = [&](bool ownBytes) {
        std::uint64_t from = chunkEnd;
        if (ownBytes && current.size() > from) {
            const std::uint64_t own = std::min<std::uint64_t>(current.size(), formerSize);
            std::memcpy(to + from, current.data() + from, own - from);
            from = own;
        }
        return rebuild.Copy(current, from, formerSize, to + from) &&
               ContentHash(out.view()) == record.nOldHash;
    };
    if (layout.Growing()) return rest(false);
    return rest(true) || (progress.chunk + 1 == layout.Count() && rest(false));
}

// Puts the former content back into a file a shifted write left part way, in the
// slots' order, so that a kill meanwhile leaves a state the next start can read.
bool RestoreShiftedFile(CExclusiveFile& file, CJournalFile& ledger, const CFoundRecord& found,
                        const CShiftLayout& layout, CShiftProgress& progress, std::string_view former) {
    std::vector<char> scratch(found.record.plan.nShiftChunk);
    const auto source = [former](std::uint64_t begin, std::uint64_t end, char* out) {
        if (end > former.size()) return false;
        std::memcpy(out, former.data() + begin, end - begin);
        return true;
    };
    const auto slot = [&](std::uint64_t seq, std::uint64_t chunk, std::string_view bytes) {
        char head[kShiftSlotHeadSize];
        EncodeShiftSlotHead(found.nOffset, seq, chunk, bytes, head);
        const std::string_view parts[] = {{head, sizeof head}, bytes};
        return ledger.WriteAt(found.nSlotsOffset + ShiftSlotOffset(found.record.plan, seq), parts);
    };
    return RestoreShifted(file, layout, progress.chunk, source, slot, progress.seq, scratch);
}

// Why a file that cannot be opened now waits for a later start.
std::string WhyNotNow(const std::string& path, OpenError error) {
    switch (error) {
        case OpenError::DoesNotExist:
            return "it is not there now";
        case OpenError::AccessDenied:
            return "it cannot be written now";
        default:
            break;
    }
    const std::string folder = ParentFolder(path);
    if (!folder.empty() && !IsFolderPath(folder))
        return "its folder " + folder + " is not there now (a disk that is not mounted?)";
    return "it is in use, or is no longer a plain file";
}

// Settles one active record. Returns false when it must wait for a later start: the
// former bytes in the ledger may be the only copy left, so they are never given up for
// a file that cannot be looked at now.
bool Settle(const std::string& folder, CJournalFile& ledger, const CFoundRecord& found,
            std::vector<CPlaybackNotice>& notices, bool& torn) {
    const CLedgerRecord& record = found.record;
    const auto tell = [&](Kind kind, std::string detail = {}) {
        notices.push_back({kind, record.strPath, std::move(detail)});
    };

    CExclusiveFile file;
    if (const OpenError error = file.Open(record.strPath, false); error != OpenError::None) {
        tell(Kind::TryLater, WhyNotNow(record.strPath, error));
        return false;
    }
    // The same file, also when its file system came back under another device number.
    const bool sameFile = file.Identity().Matches(record.identity) ||
                          file.Identity().MatchesMoved(record.identity);
    std::uint64_t size = 0;
    CByteBuffer current, formerBytes, newBytes, former, fresh;
    if (!file.Size(size) || !file.ReadAll(size, current) ||
        !formerBytes.Resize(found.nFormerSize) ||
        (found.nFormerSize &&
         !ledger.ReadAt(found.nFormerOffset, formerBytes.data(), formerBytes.size())) ||
        !newBytes.Resize(found.nNewBytesSize) ||
        (found.nNewBytesSize &&
         !ledger.ReadAt(found.nNewBytesOffset, newBytes.data(), newBytes.size()))) {
        tell(Kind::TryLater, std::strerror(errno ? errno : EIO));
        return false;
    }
    // A record cut short while it was appended: its file was never touched.
    if (!RecordBytesWhole(record, formerBytes.view(), newBytes.view())) {
        torn = true;
        return true;
    }
    const bool shifted = record.plan.bShifted;
    const CShiftLayout layout(record.plan, record.nOldSize, record.nNewSize);
    CShiftProgress progress;
    if (shifted && !ReadShiftProgress(ledger, found, layout, progress)) {
        tell(Kind::TryLater, std::strerror(errno ? errno : EIO));
        return false;
    }
    const bool knowFormer =
        shifted ? RebuildShiftedFormer(current.view(), record, formerBytes.view(), layout, progress, former)
                : RebuildFormer(current.view(), record, formerBytes.view(), former);
    if (knowFormer && current.view() == former.view()) return true;  // never touched
    const bool knowNew =
        knowFormer && RebuildNew(former.view(), record, newBytes.view(), fresh);
    const bool givenUp = found.state == LedgerState::GivenUp;
    // The edit had finished, unless it was given up after its rollback failed.
    if (knowNew && !givenUp && current.view() == fresh.view()) return true;

    if (sameFile && knowNew && IsInterruptedMix(current.view(), former.view(), fresh.view())) {
        const bool back = shifted && progress.any
                              ? RestoreShiftedFile(file, ledger, found, layout, progress, former.view())
                              : file.WriteAtStart(former.view()) && file.CutTo(former.size());
        if (back && file.Sync() && file.Close()) {
            tell(Kind::Restored);
            return true;
        }
        tell(Kind::TryLater, std::strerror(errno ? errno : EIO));
        return false;
    }
    // Someone changed or replaced the file after the crash: their bytes stay, and so
    // does the former content, as a copy. Where the same file changed outside the
    // edit's ranges too, the copy is the file as it is with the former bytes put back;
    // another file at the path, that differs from the former content outside the
    // ranges, shares nothing with it that could be kept.
    // A shifted record keeps only the replaced parts: without the moved bytes where the
    // write left them there is nothing of the former content to keep.
    if (!knowFormer && (!sameFile || shifted)) {
        tell(Kind::LeftAlone);
        return true;
    }
    if (!knowFormer && !PatchFormerRanges(current.view(), record, formerBytes.view(), former)) {
        tell(Kind::TryLater, "there is not enough memory to keep its former content");
        return false;
    }
    const std::string copy = KeepCopy(folder, record.strPath, former.view());
    if (copy.empty()) {
        tell(Kind::TryLater, "its former content could not be copied to " +
                                 JoinPath(folder, kKeptFolder));
        return false;
    }
    tell(Kind::Kept, copy);
    return true;
}

void MarkSettled(CJournalFile& ledger, std::uint64_t recordOffset) {
    const auto state = static_cast<std::uint32_t>(LedgerState::Done);
    const std::string_view parts[] = {{reinterpret_cast<const char*>(&state), sizeof state}};
    ledger.WriteAt(recordOffset + kRecordStateOffset, parts);
}

// Opens and locks a journal file of the folder; false when it is not to be played
// back: gone, held by a running edit, or not to be trusted (which is told).
bool OpenJournalFile(const std::string& path, CJournalFile& file, std::uint64_t& size,
                     std::vector<CPlaybackNotice>& notices) {
    switch (file.OpenExisting(path)) {
        case CJournalFile::Opened::Yes:
            return file.Size(size);
        case CJournalFile::Opened::Untrusted:
            notices.push_back({Kind::Refused, path, {}});
            return false;
        default:
            return false;
    }
}

// Cuts what follows the last whole record (a record cut short by a kill, or space
// reserved and never written), so that the ledger holds whole records only.
void CutAfterRecords(CJournalFile& ledger, std::uint64_t size, const std::vector<CFoundRecord>& records) {
    const std::uint64_t end = records.empty() ? 0 : records.back().nEnd;
    if (end < size) ledger.CutTo(end);
}

// Plays back one ledger. Returns false when it still holds a record that waits for a
// later start, or belongs to a run that is going on.
bool PlayBackLedger(const std::string& folder, const std::string& name,
                    std::vector<CPlaybackNotice>& notices) {
    const std::string path = JoinPath(folder, name);
    CJournalFile ledger;
    std::uint64_t ledgerSize = 0;
    switch (ledger.OpenExisting(path)) {
        case CJournalFile::Opened::Yes:
            if (!ledger.Size(ledgerSize)) return false;
            break;
        case CJournalFile::Opened::Untrusted:
            notices.push_back({Kind::Refused, path, {}});
            return true;
        case CJournalFile::Opened::Missing:
            return true;
        default:  // held by a running edit
            return false;
    }
    const auto reader = [&ledger](void* into, std::size_t size, std::uint64_t offset) {
        return ledger.ReadAt(offset, into, size);
    };
    std::vector<CFoundRecord> records = ReadLedgerRecords(reader, ledgerSize);
    bool settled = true;
    for (std::size_t k = 0; k < records.size(); ++k) {
        const CFoundRecord& found = records[k];
        if (found.state == LedgerState::Done) continue;
        bool torn = false;
        if (!Settle(folder, ledger, found, notices, torn)) {
            settled = false;
        } else if (torn) {
            // Only the last record can be cut short; it is no record at all.
            records.resize(k);
            break;
        } else {
            MarkSettled(ledger, found.nOffset);
        }
    }
    if (!settled) return false;
    // A run kept for undo keeps what this ledger holds, however the run ended: the
    // ledger joins the run's folder. Otherwise it is removed. Either way while still
    // locked, so that no other playback opens it in between.
    const std::string runFolder = BegunRunFolder(folder, RunIdOfLedger(name));
    if (runFolder.empty() || records.empty()) {
        RemoveFile(path);
        return true;
    }
    CutAfterRecords(ledger, ledgerSize, records);
    // Should the move fail, the ledger stays here, every record settled, and the next
    // start tries again.
    return RenamePath(path, JoinPath(runFolder, name));
}

// A ledger being made is renamed once it is locked; one left under its first name by a
// program stopped in between is empty. Taking its lock proves no program makes it now.
void RemoveUnfinishedLedger(const std::string& folder, const std::string& name) {
    CJournalFile file;
    std::uint64_t size = 0;
    if (file.OpenExisting(JoinPath(folder, name)) == CJournalFile::Opened::Yes && file.Size(size) &&
        size == 0)
        RemoveFile(JoinPath(folder, name));
}

// The slots an earlier version of the tool rewrote for every edit: fixed head, path,
// whole former content. They are settled the careful way (a file that holds neither
// its former nor its new content keeps its bytes, and the former content is kept as
// a copy) and then deleted, so that no former content lingers in them.
struct COldSlotHead {
    char magic[4];
    std::uint32_t state;
    std::uint64_t device, inode, oldSize, oldHash, newSize, newHash;
    std::uint32_t pathSize, reserved;
};
static_assert(sizeof(COldSlotHead) == 64);

bool SettleOldSlot(const std::string& folder, CJournalFile& slot, std::vector<CPlaybackNotice>& notices) {
    COldSlotHead head;
    if (!slot.ReadAt(0, &head, sizeof head) || std::memcmp(head.magic, "QFJ1", 4) != 0 ||
        head.state != 1 || head.pathSize == 0 || head.pathSize > (1u << 20))
        return true;
    std::string path(head.pathSize, '\0');
    CByteBuffer former, current;
    if (!slot.ReadAt(sizeof head, path.data(), path.size()) || !former.Resize(head.oldSize) ||
        (head.oldSize && !slot.ReadAt(sizeof head + path.size(), former.data(), former.size())) ||
        ContentHash(former.view()) != head.oldHash || !IsAbsolutePath(path))
        return true;  // torn while it was written: its file was never touched
    CExclusiveFile file;
    const OpenError error = file.Open(path, false);
    if (error == OpenError::DoesNotExist) return true;
    std::uint64_t size = 0;
    if (error != OpenError::None || !file.Size(size) || !file.ReadAll(size, current)) {
        notices.push_back({Kind::TryLater, path, "it is in use or cannot be read"});
        return false;
    }
    if (file.Identity().device != head.device || file.Identity().inode != head.inode) return true;
    if (current.view() == former.view() ||
        (current.size() == head.newSize && ContentHash(current.view()) == head.newHash))
        return true;
    const std::string copy = KeepCopy(folder, path, former.view());
    if (copy.empty()) {
        notices.push_back({Kind::TryLater, path, "its former content could not be copied"});
        return false;
    }
    notices.push_back({Kind::Kept, path, copy});
    return true;
}

void PlayBackOldSlot(const std::string& folder, const std::string& name,
                     std::vector<CPlaybackNotice>& notices) {
    const std::string path = JoinPath(folder, name);
    CJournalFile slot;
    std::uint64_t size = 0;
    if (!OpenJournalFile(path, slot, size, notices)) return;
    if (SettleOldSlot(folder, slot, notices)) RemoveFile(path);
}

}  // namespace

std::vector<CPlaybackNotice> PlayBackJournal(const std::string& folder) {
    std::vector<CPlaybackNotice> notices;
    if (folder.empty()) return notices;
    std::vector<std::string> names, oldSlots, unfinished;
    const std::string unfinishedSuffix = std::string(kLedgerSuffix) + std::string(kNewLedgerSuffix);
    const auto any = [](std::string_view, std::string_view) { return true; };
    ListDirectory(folder, "*", any, [&](const CDirEntry& entry) {
        if (entry.name.ends_with(kLedgerSuffix)) names.emplace_back(entry.name);
        if (entry.name.ends_with(unfinishedSuffix))
            unfinished.emplace_back(entry.name);
        if (entry.name.starts_with("slot-") && entry.name.ends_with(".journal"))
            oldSlots.emplace_back(entry.name);
        return true;
    });
    for (const std::string& name : oldSlots) PlayBackOldSlot(folder, name, notices);
    for (const std::string& name : unfinished) RemoveUnfinishedLedger(folder, name);
    // In the order the runs began, so that an older run's file is settled first.
    std::sort(names.begin(), names.end());
    std::vector<std::string> waiting;  // runs with a ledger still here
    for (const std::string& name : names)
        if (!PlayBackLedger(folder, name, notices)) waiting.push_back(RunIdOfLedger(name));
    // Runs killed before their end become kept runs, interrupted, once every ledger of
    // theirs has joined them.
    EndInterruptedRuns(folder, waiting);
    return notices;
}

std::string RestoredFileText(std::string_view path) {
    std::string text(kRestoredFileMessage.substr(0, kRestoredFileMessage.find("%s")));
    text += path;
    return text;
}

std::string PlaybackMessage(const std::vector<CPlaybackNotice>& notices) {
    std::string text = "Quillforge was stopped while it was rewriting files:\n";
    for (const CPlaybackNotice& notice : notices) {
        text += '\n';
        text += PlaybackNoticeText(notice);
    }
    return text;
}

std::string PlaybackNoticeText(const CPlaybackNotice& notice) {
    switch (notice.kind) {
        case Kind::Restored:
            return RestoredFileText(notice.strPath);
        case Kind::Kept:
            return "An interrupted edit of " + notice.strPath +
                   " was not undone, since the file has changed or been replaced since; its "
                   "former content is kept in: " + notice.strDetail;
        case Kind::LeftAlone:
            return "An interrupted edit of " + notice.strPath +
                   " was not undone, since the file has changed, been replaced or removed "
                   "since; it is left as it is";
        case Kind::TryLater:
            return "An interrupted edit of " + notice.strPath + " could not be checked now (" +
                   notice.strDetail + "); it will be checked again at the next start";
        case Kind::Refused:
            return "The journal " + notice.strPath +
                   " was not played back: it belongs to another user or others may write to it";
    }
    return {};
}

}  // namespace qf
