#include "platform/lock_file.h"

#include "platform/win32/wide_path.h"

namespace qf {

CLockFile::~CLockFile() { Release(); }

bool CLockFile::Open(const std::string& path) {
    Release();
    const std::wstring wide = LongPath(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    const HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                    nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    m_hFile = reinterpret_cast<std::intptr_t>(file);
    return true;
}

CLockFile::Try CLockFile::TryLock() {
    if (m_hFile == kNoFile) return Try::Failed;
    OVERLAPPED whole{};
    if (LockFileEx(reinterpret_cast<HANDLE>(m_hFile), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                   MAXDWORD, MAXDWORD, &whole))
        return Try::Locked;
    return GetLastError() == ERROR_LOCK_VIOLATION || GetLastError() == ERROR_IO_PENDING ? Try::Busy
                                                                                       : Try::Failed;
}

void CLockFile::Release() {
    if (m_hFile == kNoFile) return;
    // Unlocked before the close: the system frees the locks of a closed handle only
    // when it gets round to it, and the next taker must not find the lock still held.
    OVERLAPPED whole{};
    UnlockFileEx(reinterpret_cast<HANDLE>(m_hFile), 0, MAXDWORD, MAXDWORD, &whole);
    CloseHandle(reinterpret_cast<HANDLE>(m_hFile));
    m_hFile = kNoFile;
}

}  // namespace qf
