/*
 * Answers questions about a path by asking Windows afresh on each call, with no state kept between
 * calls. Functions that open a handle follow a link to its target, while those that read
 * attributes by name see the link itself. Failure comes back as an errno number, as false or, for
 * free space, as 0.
 */
#include "platform/path_info.h"

#include "platform/win32/wide_path.h"

#include <cerrno>

namespace qf {

bool LookAtPath(const std::string& path, CPathInfo& info, int& error) {
    // Access 0 asks for metadata only, so a file whose content may not be read can still be looked
    // at. FILE_FLAG_BACKUP_SEMANTICS is needed to open a folder at all.
    CHandle file(CreateFileW(LongPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION found;
    if (!file.Valid() || !GetFileInformationByHandle(file.get(), &found)) {
        error = ErrnoOf(GetLastError());
        return false;
    }
    info.bFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // A device such as NUL opens too, but is neither a folder nor a regular file.
    info.bRegular = !info.bFolder && GetFileType(file.get()) == FILE_TYPE_DISK;
    // Windows has no mode bits: everyone may read and enter, and the read-only
    // attribute takes write permission from everyone.
    info.bAnyRead = info.bAnyEnter = true;
    // On a folder the read-only attribute does not stop files from being created in it, so it is
    // ignored there.
    info.bAnyWrite = (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0 || info.bFolder;
    info.device = found.dwVolumeSerialNumber;
    info.node = FileIndex(found);
    // Widened before the shift, as a 32-bit value cannot be shifted by 32: high 1 and low 5 give
    // 4294967301.
    info.size = (std::uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow;
    return true;
}

bool IsFolderPath(const std::string& path) {
    if (path.empty()) return false;
    const DWORD attributes = GetFileAttributesW(LongPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int TryListFolder(const std::string& path) {
    std::wstring pattern = LongPath(path);
    // The search needs "folder\*"; the bare folder name would find the folder's own entry and
    // prove nothing about listing it.
    if (!pattern.ends_with(L'\\')) pattern += L'\\';
    WIN32_FIND_DATAW found;
    const HANDLE find = FindFirstFileExW((pattern + L"*").c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) return ErrnoOf(GetLastError());
    FindClose(find);
    return 0;
}

// Neither creates nor truncates the file. A result of 0 also covers a file held by another
// program, so 'locked' must be checked as well.
int TryOpenForWriting(const std::string& path, bool& locked) {
    locked = false;
    CHandle file(CreateFileW(LongPath(path).c_str(), GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Valid()) return 0;
    // Another program holds the file open without sharing it: its lock.
    if (GetLastError() == ERROR_SHARING_VIOLATION || GetLastError() == ERROR_LOCK_VIOLATION) {
        locked = true;
        return 0;
    }
    return ErrnoOf(GetLastError());
}

// Refuses folders and links, and leaves 'size' untouched when it returns false.
bool RegularFileSize(const std::string& path, std::uint64_t& size) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(LongPath(path).c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return false;
    size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    return true;
}

bool IsLinkPath(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(LongPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Counts what the calling user may still use, which a quota can make less than the volume's free
// space.
std::uint64_t FreeBytes(const std::string& folder) {
    ULARGE_INTEGER available;
    if (!GetDiskFreeSpaceExW(LongPath(folder).c_str(), &available, nullptr, nullptr)) return 0;
    return available.QuadPart;
}

bool ReadWholeFile(const std::string& path, CByteBuffer& bytes) {
    CHandle file(CreateFileW(LongPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) return Failed();
    std::string text;
    if (!ReadToEnd(file.get(), text)) return false;
    // Added after what 'bytes' already holds, and only once the whole file has been read.
    if (!bytes.Append(text)) {
        errno = ENOMEM;
        return false;
    }
    return true;
}

}  // namespace qf
