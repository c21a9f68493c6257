#pragma once
// An existing regular file opened for reading and writing, held under an exclusive
// lock until it is closed.
//
// Opening never creates a file and never blocks on a FIFO or a device. The folder is
// opened first and the file within it, so that a missing folder and a missing file
// are told apart. Every operation goes through the fault seam (fault_seam.h).

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/byte_buffer.h"

namespace qf {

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

    OpenError Open(const std::string& path);
    bool IsOpen() const { return m_fd >= 0; }

    // Each of these returns false on failure, with errno set.
    bool Size(std::uint64_t& size);
    // Reads the file from its start, 'size' bytes at most, into 'out'.
    bool ReadAll(std::uint64_t size, CByteBuffer& out);
    // Reserves disk space for 'length' bytes without changing the file's size; a file
    // system that cannot reserve counts as success.
    bool Reserve(std::uint64_t length);
    bool WriteAtStart(std::string_view bytes);
    bool CutTo(std::uint64_t length);
    bool Sync();
    // Closes and releases the lock; false when the close reported an error.
    bool Close();

    dev_t Device() const { return m_device; }
    ino_t Inode() const { return m_inode; }

private:
    int m_fd = -1;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};

}  // namespace qf
