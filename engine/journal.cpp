#include "engine/journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/content_hash.h"
#include "platform/byte_buffer.h"
#include "platform/exclusive_file.h"
#include "platform/fault_seam.h"
#include "platform/paths.h"

namespace qf {
namespace {

constexpr char kMagic[4] = {'Q', 'F', 'J', '1'};
constexpr std::uint32_t kDone = 0;
constexpr std::uint32_t kActive = 1;
constexpr std::string_view kSlotPrefix = "slot-";
constexpr std::string_view kSlotSuffix = ".journal";

// The fixed part at the start of a slot; the path and the former content follow it.
struct SlotHeader {
    char magic[4];
    std::uint32_t state;
    std::uint64_t device;
    std::uint64_t inode;
    std::uint64_t oldSize;
    std::uint64_t oldHash;
    std::uint64_t newSize;
    std::uint64_t newHash;
    std::uint32_t pathSize;
    std::uint32_t reserved;
};
static_assert(sizeof(SlotHeader) == 64);

bool ReadAt(int fd, void* into, std::size_t size, off_t offset) {
    auto* p = static_cast<char*>(into);
    while (size) {
        const ssize_t n = pread(fd, p, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

bool WriteAllAt(int fd, iovec* parts, int count, off_t offset) {
    while (count > 0) {
        const ssize_t n = pwritev(fd, parts, count, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        offset += n;
        auto left = static_cast<std::size_t>(n);
        while (count > 0 && left >= parts->iov_len) {
            left -= parts->iov_len;
            ++parts;
            --count;
        }
        if (count > 0) {
            parts->iov_base = static_cast<char*>(parts->iov_base) + left;
            parts->iov_len -= left;
        }
    }
    return true;
}

bool WriteState(int fd, std::uint32_t state) {
    iovec part{&state, sizeof state};
    return WriteAllAt(fd, &part, 1, offsetof(SlotHeader, state));
}

enum class Playback {
    Idle,       // the slot holds no unfinished edit
    Settled,    // the file holds its former or its new content, or is gone or replaced
    Restored,   // the file got its former content back
    TryLater,   // the file cannot be reached now; the slot stays active
};

// Puts the former content back into a file that holds neither its former nor its new
// content.
Playback RestoreFromSlot(int fd, const SlotHeader& header, std::string& pathOut) {
    std::string path(header.pathSize, '\0');
    if (!ReadAt(fd, path.data(), path.size(), sizeof header)) return Playback::Settled;
    CByteBuffer former;
    if (!former.Resize(header.oldSize)) return Playback::TryLater;
    if (header.oldSize &&
        !ReadAt(fd, former.data(), former.size(), static_cast<off_t>(sizeof header + path.size())))
        return Playback::Settled;
    // A slot torn while it was written never saw its file touched.
    if (ContentHash(former.view()) != header.oldHash) return Playback::Settled;

    CExclusiveFile file;
    switch (file.Open(path)) {
        case OpenError::None: break;
        case OpenError::DoesNotExist: return Playback::Settled;
        default: return Playback::TryLater;
    }
    // Another file now stands at the path: it is not ours to overwrite.
    if (file.Device() != header.device || file.Inode() != header.inode) return Playback::Settled;
    std::uint64_t size = 0;
    CByteBuffer current;
    if (!file.Size(size) || !file.ReadAll(size, current)) return Playback::TryLater;
    if (current.view() == former.view()) return Playback::Settled;
    if (current.size() == header.newSize && ContentHash(current.view()) == header.newHash)
        return Playback::Settled;
    if (!file.Reserve(former.size()) || !file.WriteAtStart(former.view()) ||
        !file.CutTo(former.size()) || !file.Sync() || !file.Close())
        return Playback::TryLater;
    pathOut = path;
    return Playback::Restored;
}

// Plays back one slot that this process holds locked; marks it done unless the file
// could not be reached.
Playback PlayBackSlot(int fd, std::string& restoredPath) {
    SlotHeader header;
    if (!ReadAt(fd, &header, sizeof header, 0)) return Playback::Idle;
    if (std::memcmp(header.magic, kMagic, sizeof kMagic) != 0 || header.state != kActive)
        return Playback::Idle;
    const Playback result = RestoreFromSlot(fd, header, restoredPath);
    if (result != Playback::TryLater && !WriteState(fd, kDone)) return Playback::TryLater;
    return result;
}

}  // namespace

CJournalSlot::~CJournalSlot() {
    if (m_fd >= 0) close(m_fd);
}

bool CJournalSlot::Open(const std::string& folder) {
    if (m_fd >= 0) return true;
    if (!EnsureFolder(folder)) return false;
    for (int n = 0; n < 4096; ++n) {
        const std::string path = JoinPath(folder, std::string(kSlotPrefix) + std::to_string(n) +
                                                      std::string(kSlotSuffix));
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return false;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {  // another worker holds it
            close(fd);
            continue;
        }
        // A slot whose unfinished edit cannot be played back yet keeps its content.
        std::string restored;
        if (PlayBackSlot(fd, restored) == Playback::TryLater) {
            close(fd);
            continue;
        }
        m_fd = fd;
        return true;
    }
    return false;
}

bool CJournalSlot::Record(const std::string& path, dev_t device, ino_t inode,
                          std::string_view oldContent, std::string_view newContent,
                          bool durable) {
    if (m_fd < 0 || !FileOpAllowed(FileOp::JournalWrite)) return false;
    SlotHeader header{};
    std::memcpy(header.magic, kMagic, sizeof kMagic);
    header.state = kActive;
    header.device = static_cast<std::uint64_t>(device);
    header.inode = static_cast<std::uint64_t>(inode);
    header.oldSize = oldContent.size();
    header.oldHash = ContentHash(oldContent);
    header.newSize = newContent.size();
    header.newHash = ContentHash(newContent);
    header.pathSize = static_cast<std::uint32_t>(path.size());
    iovec parts[] = {{&header, sizeof header},
                     {const_cast<char*>(path.data()), path.size()},
                     {const_cast<char*>(oldContent.data()), oldContent.size()}};
    if (!WriteAllAt(m_fd, parts, 3, 0)) return false;
    return !durable || fdatasync(m_fd) == 0;
}

bool CJournalSlot::MarkDone() {
    if (m_fd < 0 || !FileOpAllowed(FileOp::JournalMark)) return false;
    return WriteState(m_fd, kDone);
}

std::string RestoredFileText(std::string_view path) {
    std::string text(kRestoredFileMessage.substr(0, kRestoredFileMessage.find("%s")));
    text += path;
    return text;
}

std::vector<std::string> PlayBackJournal(const std::string& folder) {
    std::vector<std::string> restored;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return restored;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(kSlotPrefix) || !name.ends_with(kSlotSuffix)) continue;
        const int fd = openat(dirfd(dir), entry->d_name, O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        std::string path;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && PlayBackSlot(fd, path) == Playback::Restored)
            restored.push_back(path);
        close(fd);
    }
    closedir(dir);
    return restored;
}

}  // namespace qf
