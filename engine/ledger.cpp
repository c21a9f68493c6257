#include "engine/ledger.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <vector>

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

bool ReadLedgerAt(int fd, void* into, std::size_t size, std::uint64_t offset) {
    auto* p = static_cast<char*>(into);
    while (size) {
        const ssize_t n = pread(fd, p, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

bool WriteWhole(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool TrustedLedger(int fd, std::uint64_t& size) {
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    size = static_cast<std::uint64_t>(st.st_size);
    return S_ISREG(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 022) == 0;
}

std::string NewRunId() {
    static std::atomic<unsigned> nextRun{0};
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    char id[64];
    std::snprintf(id, sizeof id, "%013lld-%d-%u", static_cast<long long>(now),
                  static_cast<int>(getpid()), nextRun.fetch_add(1));
    return id;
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
        reason = "neither XDG_STATE_HOME nor HOME is set";
        return false;
    }
    if (!EnsureFolder(folder)) {
        reason = std::strerror(errno);
        return false;
    }
    struct stat st;
    if (lstat(folder.c_str(), &st) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        reason = "it is not a folder";
        return false;
    }
    if (st.st_uid != geteuid()) {
        reason = "it belongs to another user";
        return false;
    }
    if ((st.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    return true;
}

bool CLedger::Create(std::string& reason) {
    if (!PrepareJournalFolder(m_strFolder, reason)) return false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = JoinPath(m_strFolder, NewLedgerName(m_run.strRunId));
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            reason = std::strerror(errno);
            return false;
        }
        flock(fd, LOCK_EX | LOCK_NB);  // a fresh file: nobody else can hold it yet
        m_fd = fd;
        m_strPath = path;
        m_nEnd = 0;
        return true;
    }
    reason = "no new ledger name could be found";
    return false;
}

// Many small parts go out a thousand at a time, in as few calls as the kernel takes.
bool CLedger::WriteAll(std::span<std::string_view> parts, std::uint64_t offset) {
    constexpr std::size_t kBatch = 1024;
    iovec vectors[kBatch];
    std::size_t next = 0;
    while (next < parts.size()) {
        std::size_t count = 0;
        for (; count < kBatch && next + count < parts.size(); ++count)
            vectors[count] = {const_cast<char*>(parts[next + count].data()),
                              parts[next + count].size()};
        const ssize_t n = pwritev(m_fd, vectors, static_cast<int>(count), static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        offset += static_cast<std::uint64_t>(n);
        // Steps past what was written; a part written halfway keeps its rest.
        auto left = static_cast<std::size_t>(n);
        while (next < parts.size() && left >= parts[next].size()) left -= parts[next++].size();
        if (left) parts[next].remove_prefix(left);
    }
    return true;
}

bool CLedger::Reserve(std::uint64_t bytes, std::string& reason) {
    if (m_fd < 0 && !Create(reason)) {
        reason = JournalFolderErrorText(m_strFolder, reason);
        return false;
    }
    if (bytes == 0) return true;
    const int error = posix_fallocate(m_fd, static_cast<off_t>(m_nEnd), static_cast<off_t>(bytes));
    if (error != 0 && error != EOPNOTSUPP && error != EINVAL) {
        reason = JournalFolderErrorText(m_strFolder, std::strerror(error));
        return false;
    }
    m_bReserved = true;
    return true;
}

bool CLedger::Append(const CLedgerRecord& record, std::string_view former, std::string_view fresh,
                     bool durable, std::uint64_t& offset, std::string& reason) {
    if (m_fd < 0 && !Create(reason)) {
        reason = JournalFolderErrorText(m_strFolder, reason);
        return false;
    }
    if (!FileOpAllowed(FileOp::JournalWrite)) {
        reason = JournalFolderErrorText(m_strFolder, std::strerror(errno));
        return false;
    }
    const std::uint64_t formerSize = FormerBytesSize(record.plan, former.size());
    const std::string meta = EncodeRecordMeta(record, formerSize);
    std::vector<std::string_view> parts{meta};
    std::uint64_t newSize = 0;
    for (const CChangeRange& range : record.plan.ranges)
        if (const std::string_view bytes = RangeBytes(former, range); !bytes.empty())
            parts.push_back(bytes);
    if (record.bStoresNew) {
        for (const CChangeRange& range : record.plan.ranges)
            if (const std::string_view bytes = RangeBytes(fresh, range); !bytes.empty()) {
                parts.push_back(bytes);
                newSize += bytes.size();
            }
    }
    const std::uint64_t at = m_nEnd + meta.size() + formerSize + newSize;
    if (!WriteAll(parts, m_nEnd) || (durable && fdatasync(m_fd) != 0)) {
        reason = JournalFolderErrorText(m_strFolder, std::strerror(errno));
        // What was appended is cut off again; a record cut short is ignored anyway.
        if (ftruncate(m_fd, static_cast<off_t>(m_nEnd)) != 0) {
        }
        return false;
    }
    offset = m_nEnd;
    m_nEnd = at;
    ++m_nActive;
    return true;
}

bool CLedger::WriteState(std::uint64_t offset, LedgerState state) {
    const auto code = static_cast<std::uint32_t>(state);
    std::string_view bytes(reinterpret_cast<const char*>(&code), sizeof code);
    return m_fd >= 0 && WriteAll({&bytes, 1}, offset + kRecordStateOffset);
}

bool CLedger::MarkDone(std::uint64_t offset) {
    if (!FileOpAllowed(FileOp::JournalMark) || !WriteState(offset, LedgerState::Done)) return false;
    --m_nActive;
    return true;
}

bool CLedger::MarkGivenUp(std::uint64_t offset) { return WriteState(offset, LedgerState::GivenUp); }

void CLedger::Close() {
    if (m_fd < 0) return;
    // Space reserved and not used is given back.
    if (m_bReserved && ftruncate(m_fd, static_cast<off_t>(m_nEnd)) != 0) {
    }
    // Moved or unlinked while still locked, so that no playback can open it in between.
    if (m_nActive == 0) {
        bool kept = false;
        if (!m_run.strKeepFolder.empty() && m_nEnd > 0) {
            const std::string target = JoinPath(m_run.strKeepFolder, LastComponent(m_strPath));
            kept = rename(m_strPath.c_str(), target.c_str()) == 0;
            if (!kept && m_run.pIncomplete) m_run.pIncomplete->store(true);
        }
        if (!kept) unlink(m_strPath.c_str());
    }
    close(m_fd);
    m_fd = -1;
    m_strPath.clear();
    m_nActive = 0;
    m_bReserved = false;
}

}  // namespace qf
