#pragma once
// An advisory whole-file lock on a lock file, so that two running copies of the
// program take turns at something they share (a hive folder, a journal). The lock is
// held from a successful TryLock until Release, destruction or the end of the process,
// whichever comes first; a crashed holder never leaves it taken.

#include <cstdint>
#include <string>

namespace qf {

class CLockFile {
public:
    enum class Try {
        Locked,  // this object now holds the lock
        Busy,    // another holder has it; trying again later may succeed
        Failed,  // the lock cannot be taken at all
    };

    CLockFile() = default;
    ~CLockFile();
    CLockFile(const CLockFile&) = delete;
    CLockFile& operator=(const CLockFile&) = delete;

    // Opens the lock file at 'path', creating it (owner read and write only) when it is
    // missing; a symbolic link there is refused. False when it cannot be opened.
    bool Open(const std::string& path);
    // Tries once, without waiting, to lock the opened file exclusively.
    Try TryLock();
    // Gives the lock up and closes the file.
    void Release();
    bool IsOpen() const { return m_hFile != kNoFile; }

private:
    static constexpr std::intptr_t kNoFile = -1;
    std::intptr_t m_hFile = kNoFile;  // a descriptor or a handle, by platform
};

}  // namespace qf
