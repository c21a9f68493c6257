#pragma once
// An existing regular file opened for reading and writing, held under an exclusive
// lock until it is closed.
//
// Opening never creates a file and never blocks on a FIFO or a device. The folder is
// opened first and the file within it, so that a missing folder and a missing file
// are told apart. Every operation goes through the fault seam (fault_seam.h).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/byte_buffer.h"
#include "platform/file_mapping.h"

namespace qf {

// What tells one file apart from another that later stands at the same path: the
// device and inode, and the birth time where the file system keeps one (an inode
// number can be reused once a file is deleted).
struct CFileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t birthSeconds = 0;
    std::uint32_t birthNanoseconds = 0;
    bool bHasBirth = false;

    // Same file: same device and inode, and the same birth time when both know one.
    bool Matches(const CFileIdentity& other) const;
    // Same file on a file system that came back under another device number (a disk
    // plugged in again, a loop device attached anew): the same inode and the same birth
    // time, which both must know.
    bool MatchesMoved(const CFileIdentity& other) const;
};

// What a file was at one moment: its size and the time of its last change, to the
// nanosecond where the file system keeps one. Another process that writes to the file
// (an appender does not ask for the lock) changes one or the other.
struct CFileStamp {
    std::uint64_t size = 0;
    std::int64_t changedSeconds = 0;
    std::uint32_t changedNanoseconds = 0;

    bool operator==(const CFileStamp&) const = default;
};

// Whether a file is still as it was read.
enum class FileCheck {
    AsRead,   // same size, same time of the last change
    Changed,  // written to since
    Failed,   // it could not be looked at; errno tells why
};

enum class OpenError {
    None,          // the file is open and locked
    DoesNotExist,  // the folder exists, the file does not
    AccessDenied,  // refused by permissions or a read-only medium, or a regular file
                   // whose mode grants write permission to nobody (even for root)
    Other,         // anything else: a missing folder on the path, not a regular file,
                   // the file locked by another process, ...
};

class CExclusiveFile {
public:
    CExclusiveFile() = default;
    ~CExclusiveFile();  // closes without reporting
    CExclusiveFile(const CExclusiveFile&) = delete;
    CExclusiveFile& operator=(const CExclusiveFile&) = delete;

    // With 'followLink' false a symbolic link as the last component is refused
    // (OpenError::Other) instead of followed.
    OpenError Open(const std::string& path, bool followLink = true);
    bool IsOpen() const { return m_fd >= 0; }
    // Why the last Open failed with OpenError::Other, in the system's own words, where
    // the system gave them at the open ("The process cannot access the file because it
    // is being used by another process." on Windows); empty where it gave none, and
    // on POSIX systems, whose callers look at the file again to say why.
    const std::string& OpenFailureReason() const { return m_strOpenFailure; }

    // Each of these returns false on failure, with errno set.
    // Size also notes what the file is now (ReadStamp), from the same look at it.
    bool Size(std::uint64_t& size);
    // Reads the file from its start, 'size' bytes at most, into 'out'.
    bool ReadAll(std::uint64_t size, CByteBuffer& out);
    // The file's first 'size' bytes as 'content': a large file mapped into 'mapping'
    // where the system allows (file_mapping.h: the view shows later writes, and what
    // another program cuts off reads as zeros), otherwise read into 'buffer'.
    bool ReadContent(std::uint64_t size, CByteBuffer& buffer, CFileMapping& mapping,
                     std::string_view& content);
    // What the file was at the last Size, which is what a ReadAll after it read.
    const CFileStamp& ReadStamp() const { return m_readStamp; }
    // What the file is now, in one look at it (the fault seam's FileOp::Check).
    bool StampNow(CFileStamp& stamp);
    // Whether the file still has the size and time of the last change it had at the
    // last Size: one look at it. Changed when Size was never called.
    FileCheck CheckAsRead() {
        CFileStamp now;
        if (!StampNow(now)) return FileCheck::Failed;
        return m_bStamped && now == m_readStamp ? FileCheck::AsRead : FileCheck::Changed;
    }
    // Reserves disk space for 'length' bytes without changing the file's size; a file
    // system that cannot reserve counts as success.
    bool Reserve(std::uint64_t length);
    bool WriteAtStart(std::string_view bytes) { return WriteAt(0, bytes); }
    bool WriteAt(std::uint64_t offset, std::string_view bytes);
    // Reads exactly 'size' bytes from 'offset'; false also when the file ends before.
    bool ReadAt(std::uint64_t offset, char* into, std::size_t size);
    bool CutTo(std::uint64_t length);
    bool Sync();
    // Flushes everything written on the file system that holds the file (Linux).
    bool SyncFileSystem();
    // Closes and releases the lock; false when the close reported an error.
    bool Close();

    std::uint64_t Device() const { return m_identity.device; }
    std::uint64_t Inode() const { return m_identity.inode; }
    const CFileIdentity& Identity() const { return m_identity; }
    // The absolute path, free of links, "." and "..", of the file this handle holds
    // (not of whatever now stands at the path it was opened by); empty if unknown.
    // Found once per opening: a path given absolute and plain whose every component
    // was opened without meeting a link is that path, without asking the system again.
    std::string CanonicalPath() const;

private:
    // Windows: classifies a failed open and keeps the system's text for it.
    OpenError FailedOpen(unsigned long error);
    bool ReadBytes(std::uint64_t size, CByteBuffer& out);  // ReadAll without the fault seam

    std::intptr_t m_fd = -1;  // a descriptor, or a handle on Windows; -1 when closed
    CFileIdentity m_identity;
    CFileStamp m_readStamp;
    bool m_bStamped = false;
    bool m_bStampFresh = false;  // m_readStamp is Open's look, not taken by Size yet
    std::uint64_t m_nAllocated = 0;  // disk the file held at Open, in bytes; 0: unknown
    mutable std::string m_strCanonical;  // CanonicalPath, once found
    std::string m_strOpenFailure;        // OpenFailureReason
};

// Flushes what was written to each of 'files' to the disk, in as few calls as the
// system allows: one per file system on Linux, one per file on Windows.
bool SyncAll(std::span<CExclusiveFile* const> files);

}  // namespace qf
