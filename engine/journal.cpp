#include "engine/journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "engine/content_edits.h"
#include "engine/content_hash.h"
#include "engine/ledger.h"
#include "engine/ledger_record.h"
#include "platform/byte_buffer.h"
#include "platform/exclusive_file.h"
#include "platform/paths.h"

namespace qf {
namespace {

using Kind = CPlaybackNotice::Kind;

constexpr std::string_view kLedgerSuffix = ".ledger";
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
        const int fd = open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return {};
        }
        const bool ok = WriteWhole(fd, bytes) && fsync(fd) == 0;
        close(fd);
        if (ok) return copy;
        unlink(copy.c_str());
        return {};
    }
    return {};
}

// Settles one active record. Returns false when it must wait for a later start.
bool Settle(const std::string& folder, int ledgerFd, const CFoundRecord& found,
            std::vector<CPlaybackNotice>& notices) {
    const CLedgerRecord& record = found.record;
    const auto tell = [&](Kind kind, std::string detail = {}) {
        notices.push_back({kind, record.strPath, std::move(detail)});
    };

    CExclusiveFile file;
    switch (file.Open(record.strPath, false)) {
        case OpenError::None:
            break;
        case OpenError::DoesNotExist:
            tell(Kind::LeftAlone);
            return true;
        case OpenError::AccessDenied:
            tell(Kind::TryLater, "it cannot be written now");
            return false;
        case OpenError::Other:
            tell(Kind::TryLater, "it is in use, or is no longer a plain file");
            return false;
    }
    if (!file.Identity().Matches(record.identity)) {
        tell(Kind::LeftAlone);
        return true;
    }
    std::uint64_t size = 0;
    CByteBuffer current, formerBytes, newBytes, former, fresh;
    if (!file.Size(size) || !file.ReadAll(size, current) ||
        !formerBytes.Resize(found.nFormerSize) ||
        (found.nFormerSize &&
         !ReadLedgerAt(ledgerFd, formerBytes.data(), formerBytes.size(), found.nFormerOffset)) ||
        !newBytes.Resize(found.nNewBytesSize) ||
        (found.nNewBytesSize &&
         !ReadLedgerAt(ledgerFd, newBytes.data(), newBytes.size(), found.nNewBytesOffset))) {
        tell(Kind::TryLater, std::strerror(errno ? errno : EIO));
        return false;
    }
    if (!RebuildFormer(current.view(), record, formerBytes.view(), former)) {
        tell(Kind::LeftAlone);
        return true;
    }
    if (current.view() == former.view()) return true;  // never touched
    const bool knowNew = RebuildNew(former.view(), record, newBytes.view(), fresh);
    const bool givenUp = found.state == LedgerState::GivenUp;
    // The edit had finished, unless it was given up after its rollback failed.
    if (knowNew && !givenUp && current.view() == fresh.view()) return true;

    if (knowNew && IsInterruptedMix(current.view(), former.view(), fresh.view())) {
        if (file.WriteAtStart(former.view()) && file.CutTo(former.size()) && file.Sync() &&
            file.Close()) {
            tell(Kind::Restored);
            return true;
        }
        tell(Kind::TryLater, std::strerror(errno ? errno : EIO));
        return false;
    }
    // Someone changed the file after the crash: their bytes stay, and so does the
    // former content, as a copy.
    const std::string copy = KeepCopy(folder, record.strPath, former.view());
    if (copy.empty()) {
        tell(Kind::TryLater, "its former content could not be copied to " +
                                 JoinPath(folder, kKeptFolder));
        return false;
    }
    tell(Kind::Kept, copy);
    return true;
}

void MarkSettled(int fd, std::uint64_t recordOffset) {
    const auto state = static_cast<std::uint32_t>(LedgerState::Done);
    if (pwrite(fd, &state, sizeof state, static_cast<off_t>(recordOffset + kRecordStateOffset)) !=
        sizeof state) {
    }
}

// Opens and locks a journal file of the folder; -1 when it is not to be played back:
// gone, held by a running edit, or not to be trusted (which is told).
int OpenJournalFile(const std::string& folder, int dirFd, const char* name, std::uint64_t& size,
                    std::vector<CPlaybackNotice>& notices) {
    const int fd = openat(dirFd, name, O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return -1;
    if (!TrustedLedger(fd, size)) {
        notices.push_back({Kind::Refused, JoinPath(folder, name), {}});
        close(fd);
        return -1;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void PlayBackLedger(const std::string& folder, int dirFd, const char* name,
                    std::vector<CPlaybackNotice>& notices) {
    std::uint64_t ledgerSize = 0;
    const int fd = OpenJournalFile(folder, dirFd, name, ledgerSize, notices);
    if (fd < 0) return;
    const auto reader = [fd](void* into, std::size_t size, std::uint64_t offset) {
        return ReadLedgerAt(fd, into, size, offset);
    };
    bool settled = true;
    for (const CFoundRecord& found :
         ReadLedgerRecords(reader, ledgerSize)) {
        if (found.state == LedgerState::Done) continue;
        if (Settle(folder, fd, found, notices))
            MarkSettled(fd, found.nOffset);
        else
            settled = false;
    }
    if (settled) unlinkat(dirFd, name, 0);
    close(fd);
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

bool SettleOldSlot(const std::string& folder, int fd, std::vector<CPlaybackNotice>& notices) {
    COldSlotHead head;
    if (!ReadLedgerAt(fd, &head, sizeof head, 0) || std::memcmp(head.magic, "QFJ1", 4) != 0 ||
        head.state != 1 || head.pathSize == 0 || head.pathSize > (1u << 20))
        return true;
    std::string path(head.pathSize, '\0');
    CByteBuffer former, current;
    if (!ReadLedgerAt(fd, path.data(), path.size(), sizeof head) || !former.Resize(head.oldSize) ||
        (head.oldSize && !ReadLedgerAt(fd, former.data(), former.size(), sizeof head + path.size())) ||
        ContentHash(former.view()) != head.oldHash || path.front() != '/')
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

void PlayBackOldSlot(const std::string& folder, int dirFd, const char* name,
                     std::vector<CPlaybackNotice>& notices) {
    std::uint64_t size = 0;
    const int fd = OpenJournalFile(folder, dirFd, name, size, notices);
    if (fd < 0) return;
    if (SettleOldSlot(folder, fd, notices)) unlinkat(dirFd, name, 0);
    close(fd);
}

}  // namespace

std::vector<CPlaybackNotice> PlayBackJournal(const std::string& folder) {
    std::vector<CPlaybackNotice> notices;
    if (folder.empty()) return notices;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return notices;
    std::vector<std::string> names, oldSlots;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.ends_with(kLedgerSuffix)) names.emplace_back(name);
        if (name.starts_with("slot-") && name.ends_with(".journal")) oldSlots.emplace_back(name);
    }
    for (const std::string& name : oldSlots) PlayBackOldSlot(folder, dirfd(dir), name.c_str(), notices);
    // In the order the runs began, so that an older run's file is settled first.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) PlayBackLedger(folder, dirfd(dir), name.c_str(), notices);
    closedir(dir);
    return notices;
}

std::string RestoredFileText(std::string_view path) {
    std::string text(kRestoredFileMessage.substr(0, kRestoredFileMessage.find("%s")));
    text += path;
    return text;
}

std::string PlaybackMessage(const std::vector<CPlaybackNotice>& notices) {
    std::string text = "Quillforge was stopped while it was rewriting files:\n";
    for (const CPlaybackNotice& notice : notices) text += "\n" + PlaybackNoticeText(notice);
    return text;
}

std::string PlaybackNoticeText(const CPlaybackNotice& notice) {
    switch (notice.kind) {
        case Kind::Restored:
            return RestoredFileText(notice.strPath);
        case Kind::Kept:
            return "An interrupted edit of " + notice.strPath +
                   " was not undone, since the file has changed since; its former content is "
                   "kept in: " + notice.strDetail;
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
