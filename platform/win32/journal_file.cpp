#include "platform/journal_file.h"

#include "platform/paths.h"
#include "platform/win32/wide_path.h"

#include <cerrno>
#include <cstring>

namespace qf {
namespace {

HANDLE HandleOf(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

// The lock covers one byte far past the end of any journal file. Windows locks are
// mandatory: a lock over the content would bar reading it through any other handle,
// even this process's own (a run's run.info is read while the run is held). Every
// holder locks the same byte, so that they still keep each other out.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;

OVERLAPPED LockPlace() {
    OVERLAPPED place{};
    place.OffsetHigh = kLockOffsetHigh;
    return place;
}

// Locks without waiting.
bool TakeLock(HANDLE file) {
    OVERLAPPED place = LockPlace();
    return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &place) != 0;
}

// Opens an existing file on the disk without following a link, shared so that the
// others that hold it may write, lock and rename it. 'handle' is the open file when
// the result is Yes.
CJournalFile::Opened OpenPlain(const std::string& path, DWORD access, HANDLE& handle) {
    using Opened = CJournalFile::Opened;
    CHandle file(CreateFileW(LongPath(path).c_str(), access,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.Valid()) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return Opened::Missing;
        // A folder cannot be opened as a file at all.
        const DWORD attributes = GetFileAttributesW(LongPath(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? Opened::Link : Opened::Untrusted;
        SetLastError(error);
        return Failed(), Opened::Failed;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file.get(), &info)) return Failed(), Opened::Failed;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return Opened::Link;
    if (GetFileType(file.get()) != FILE_TYPE_DISK || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return Opened::Untrusted;
    handle = file.Release();
    return Opened::Yes;
}

}  // namespace

CJournalFile::~CJournalFile() { Close(); }

CJournalFile::Opened CJournalFile::CreateNew(const std::string& path) {
    Close();
    // CREATE_NEW never opens what is there, a link included. The journal folder is the
    // user's own (%LOCALAPPDATA%), whose permissions the new file inherits.
    const HANDLE file = CreateFileW(LongPath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return Opened::Exists;
        return Failed(), Opened::Failed;
    }
    // Between the create and the lock another process may have opened and locked the
    // new file (a playback, which then removes it): it is not ours to use.
    if (!TakeLock(file)) {
        CloseHandle(file);
        return Opened::Busy;
    }
    m_hFile = reinterpret_cast<std::intptr_t>(file);
    return Opened::Yes;
}

CJournalFile::Opened CJournalFile::OpenExisting(const std::string& path) {
    Close();
    HANDLE handle = INVALID_HANDLE_VALUE;
    if (const Opened opened = OpenPlain(path, GENERIC_READ | GENERIC_WRITE, handle); opened != Opened::Yes)
        return opened;
    CHandle file(handle);
    if (!TakeLock(file.get())) {
        const DWORD error = GetLastError();
        return error == ERROR_LOCK_VIOLATION ? Opened::Busy : (Failed(), Opened::Failed);
    }
    m_hFile = reinterpret_cast<std::intptr_t>(file.Release());
    return Opened::Yes;
}

// The journal folder lies in the user's own profile, whose permissions keep other users
// out; ownership is not checked here, as OpenExisting does not check it either.
CJournalFile::Opened CJournalFile::OpenForReading(const std::string& path, bool /*ownOnly*/) {
    Close();
    HANDLE handle = INVALID_HANDLE_VALUE;
    const Opened opened = OpenPlain(path, GENERIC_READ, handle);
    if (opened == Opened::Yes) m_hFile = reinterpret_cast<std::intptr_t>(handle);
    return opened;
}

bool CJournalFile::ReadAt(std::uint64_t offset, void* into, std::size_t size) {
    return ReadExactlyAtOffset(HandleOf(m_hFile), offset, into, size);
}

bool CJournalFile::WriteAt(std::uint64_t offset, std::span<const std::string_view> parts) {
    for (std::string_view part : parts) {
        if (!WriteAtOffset(HandleOf(m_hFile), offset, part)) return false;
        offset += part.size();
    }
    return true;
}

bool CJournalFile::Size(std::uint64_t& size) {
    LARGE_INTEGER length;
    if (!GetFileSizeEx(HandleOf(m_hFile), &length)) return Failed();
    size = static_cast<std::uint64_t>(length.QuadPart);
    return true;
}

bool CJournalFile::Reserve(std::uint64_t length) {
    FILE_ALLOCATION_INFO allocation;
    allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(length);
    if (SetFileInformationByHandle(HandleOf(m_hFile), FileAllocationInfo, &allocation, sizeof allocation))
        return true;
    const DWORD error = GetLastError();
    return (error != ERROR_DISK_FULL && error != ERROR_HANDLE_DISK_FULL) || Failed();
}

bool CJournalFile::Allocate(std::uint64_t offset, std::uint64_t length) {
    std::uint64_t size = 0;
    if (!Size(size)) return false;
    if (offset + length <= size) return true;
    // Moving the end allocates the space up to it, or fails on a full disk.
    return CutTo(offset + length);
}

bool CJournalFile::CutTo(std::uint64_t length) {
    FILE_END_OF_FILE_INFO end;
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
    return SetFileInformationByHandle(HandleOf(m_hFile), FileEndOfFileInfo, &end, sizeof end) || Failed();
}

bool CJournalFile::Sync() { return FlushFileBuffers(HandleOf(m_hFile)) || Failed(); }

void CJournalFile::Close() {
    if (m_hFile == kNoFile) return;
    // Unlocked before the close, which frees the lock only at the system's leisure.
    OVERLAPPED place = LockPlace();
    UnlockFileEx(HandleOf(m_hFile), 0, 1, 0, &place);
    CloseHandle(HandleOf(m_hFile));
    m_hFile = kNoFile;
}

std::string PreparePrivateFolder(const std::string& folder) {
    DWORD attributes = GetFileAttributesW(LongPath(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (!EnsureFolder(folder)) return std::strerror(errno);
        attributes = GetFileAttributesW(LongPath(folder).c_str());
    }
    if (attributes == INVALID_FILE_ATTRIBUTES) return std::strerror(ErrnoOf(GetLastError()));
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return "it is not a folder";
    return {};
}

bool RemoveFile(const std::string& path) { return DeleteFileW(LongPath(path).c_str()) || Failed(); }

// Every journal file is opened with FILE_SHARE_DELETE, so that a ledger can be moved
// while its writer still holds it open and locked, as on Linux.
bool RenamePath(const std::string& from, const std::string& to) {
    return MoveFileExW(LongPath(from).c_str(), LongPath(to).c_str(), MOVEFILE_REPLACE_EXISTING) ||
           Failed();
}

// The folder inherits the permissions of the user's profile it is made in.
bool CreatePrivateFolder(const std::string& path) {
    return CreateDirectoryW(LongPath(path).c_str(), nullptr) || Failed();
}

bool RemoveFolder(const std::string& path) {
    return RemoveDirectoryW(LongPath(path).c_str()) || Failed();
}

FolderTrust CheckPrivateFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(LongPath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return FolderTrust::Missing;
        Failed();
        return FolderTrust::Failed;
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return FolderTrust::Foreign;
    return FolderTrust::Own;
}

std::uint64_t CurrentProcessId() { return GetCurrentProcessId(); }

}  // namespace qf
