#include "platform/registry_file.h"

// The status codes before <windows.h>: its macros of the same names carry the same
// numbers.
#include "platform/registry_types.h"

#include "platform/hive_file_steps.h"
#include "platform/paths.h"
#include "platform/win32/wide_path.h"

#include <cerrno>

namespace qf {
namespace {

long StatusOf(DWORD error) {
    switch (error) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ERROR_DISK_FULL;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
        case ERROR_SHARING_VIOLATION:
            return ERROR_ACCESS_DENIED;
        default:
            return ERROR_WRITE_FAULT;
    }
}


// Writes 'text' to a new file at 'path' and flushes it; false (GetLastError set) when
// the name is taken or the file cannot be written, leaving no file behind.
bool WriteNewFile(const std::wstring& path, std::string_view text) {
    CHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) return false;
    const bool written = WriteAtOffset(file.get(), 0, text) && FlushFileBuffers(file.get());
    const DWORD error = GetLastError();
    file.Reset();
    if (!written) {
        DeleteFileW(path.c_str());
        SetLastError(error);
    }
    return written;
}

// A name for a temporary file beside 'path' that nothing uses yet.
std::wstring TemporaryBeside(const std::string& path, int attempt) {
    std::string name = ".";
    name += LastComponent(path);
    name += '.';
    name += std::to_string(GetCurrentProcessId());
    name += '.';
    name += std::to_string(attempt);
    return LongPath(JoinPath(ParentFolder(path), name));
}

}  // namespace

HiveFileRead ReadHiveFile(const std::string& path, std::string& text, bool& writable) {
    text.clear();
    writable = false;
    CHandle file(CreateFileW(LongPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? HiveFileRead::Missing : HiveFileRead::Unusable;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return HiveFileRead::Unusable;
    const std::uint64_t size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    if (size > kMostHiveBytes) return HiveFileRead::TooLarge;
    writable = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0;
    if (!ReadToEnd(file.get(), text)) {
        text.clear();
        return HiveFileRead::Unusable;
    }
    if (text.size() > kMostHiveBytes) {  // grew while it was read
        text.clear();
        return HiveFileRead::TooLarge;
    }
    return HiveFileRead::Read;
}

long ReplaceHiveFile(const std::string& path, std::string_view text) {
    const std::string target = RealPath(path).empty() ? path : RealPath(path);
    // A folder in the way is a failure to write, not a refusal, as on Linux.
    const DWORD attributes = GetFileAttributesW(LongPath(target).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return ERROR_WRITE_FAULT;
    for (int attempt = 1; attempt <= kMostAsideNames; ++attempt) {
        const std::wstring temp = TemporaryBeside(target, attempt);
        if (!WriteNewFile(temp, text)) {
            if (GetLastError() == ERROR_FILE_EXISTS) continue;
            return StatusOf(GetLastError());
        }
        if (MoveFileExW(temp.c_str(), LongPath(target).c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return ERROR_SUCCESS;
        const DWORD error = GetLastError();
        DeleteFileW(temp.c_str());
        return StatusOf(error);
    }
    return ERROR_WRITE_FAULT;
}

std::string SetHiveAside(const std::string& path, int& error) {
    DWORD last = ERROR_FILE_EXISTS;
    for (int n = 1; n <= kMostAsideNames && last == ERROR_FILE_EXISTS; ++n) {
        const std::string aside = AsideName(path, n);
        // Without MOVEFILE_REPLACE_EXISTING an existing name is never replaced.
        if (MoveFileExW(LongPath(path).c_str(), LongPath(aside).c_str(), MOVEFILE_WRITE_THROUGH))
            return aside;
        last = GetLastError();
        if (last == ERROR_ALREADY_EXISTS) last = ERROR_FILE_EXISTS;
    }
    error = ErrnoOf(last);
    return {};
}

bool CreateHiveCopy(const std::string& path, std::string_view text) {
    return WriteNewFile(LongPath(path), text) || Failed();
}

bool FolderWritable(const std::string& folder) {
    const DWORD attributes = GetFileAttributesW(LongPath(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    // Whether this process may create a file there is learnt by trying.
    const std::wstring probe = TemporaryBeside(JoinPath(folder, ".write-check"), 0);
    CHandle file(CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    return file.Valid() || GetLastError() == ERROR_FILE_EXISTS;
}

}  // namespace qf
