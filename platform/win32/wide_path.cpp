/*
 * Converts text, paths and error codes between the program's form and that of Win32, and does
 * whole reads and writes on handles. Paths go out through LongPath and come back through
 * ProgramPath, both built on Widen and Narrow. The handle functions return false with errno set on
 * failure, mostly through Failed, which translates the last Win32 error with ErrnoOf.
 */
#include "platform/win32/wide_path.h"

#include <cerrno>
#include <limits>
#include <vector>

namespace qf {

std::wstring Widen(std::string_view text) {
    // The conversion call fails for a length of zero, so empty text is answered here.
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    // The first call only measures, the second fills. With an explicit size, NULs inside the text
    // are converted like other characters and no terminator is added: the two bytes of "é" give
    // one unit.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::string Narrow(std::wstring_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
    return narrow;
}

std::wstring LongPath(std::string_view path) {
    std::wstring wide = Widen(path);
    for (wchar_t& c : wide)
        if (c == L'/') c = L'\\';
    // Tested after the slashes are turned, so "//?/C:/a" counts as prefixed too. Such a path is
    // passed on as it is, without resolving "." or "..".
    if (wide.starts_with(L"\\\\?\\")) return wide;
    // GetFullPathNameW makes the path absolute and resolves "." and ".." by name.
    const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0) return wide;
    std::wstring full(length, L'\0');
    const DWORD written = GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
    // The measured length counts the terminator, the written one does not: for C:\a they are 5 and
    // 4. The resize drops the spare NUL, which would otherwise end up inside the path.
    full.resize(written);
    // A network path loses its two leading backslashes to the longer prefix: \\server\share
    // becomes \\?\UNC\server\share.
    if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::string ProgramPath(std::wstring_view path) {
    // Tested before the shorter prefix, which matches here too and would leave "UNC\server\share".
    // Eight characters go and two backslashes return, so the second pass yields "//server/share".
    if (path.starts_with(L"\\\\?\\UNC\\")) {
        std::wstring unc = L"\\\\" + std::wstring(path.substr(8));
        return ProgramPath(unc);
    }
    if (path.starts_with(L"\\\\?\\")) path.remove_prefix(4);
    std::string narrow = Narrow(path);
    // Safe byte by byte, because in UTF-8 a byte equal to '\' is never part of a longer character.
    for (char& c : narrow)
        if (c == '\\') c = '/';
    return narrow;
}

std::string FinalPath(HANDLE file) {
    std::wstring final(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFinalPathNameByHandleW(file, final.data(), static_cast<DWORD>(final.size()), 0);
        if (length == 0) return {};
        // On success the length leaves out the terminator and is therefore below the buffer size.
        // Otherwise it is the size needed, and the loop asks again with a larger buffer.
        if (length < final.size()) {
            final.resize(length);
            return ProgramPath(final);
        }
        final.resize(length + 1);
    }
}

std::string SystemMessage(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length == 0 || !text) return {};
    std::wstring_view message(text, length);
    while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' '))
        message.remove_suffix(1);
    // 'message' only points into the system's buffer, so it must be converted before LocalFree.
    std::string narrow = Narrow(message);
    LocalFree(text);
    return narrow;
}

int ErrnoOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_PATHNAME:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_PRIVILEGE_NOT_HELD:
        case ERROR_CANNOT_MAKE:
            return EACCES;
        case ERROR_WRITE_PROTECT:
            return EROFS;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return EBUSY;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_DIRECTORY:
            return ENOTDIR;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        case ERROR_INVALID_NAME:
            return EINVAL;
        case ERROR_DIR_NOT_EMPTY:
            return ENOTEMPTY;
        // Codes without a closer match become a general input/output error.
        default:
            return EIO;
    }
}

bool Failed() {
    // GetLastError must still hold the failed call's code, so no other Win32 call may come between
    // that call and Failed.
    errno = ErrnoOf(GetLastError());
    return false;
}

namespace {
// One ReadFile or WriteFile moves at most this much.
constexpr std::size_t kMostPerCall = 1u << 30;

// Splits a 64-bit offset into the two halves Win32 wants: 0x100000005 gives Offset 5 and
// OffsetHigh 1.
OVERLAPPED At(std::uint64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}
}  // namespace

bool ReadAtOffset(HANDLE file, std::uint64_t offset, void* data, std::size_t size, std::size_t& got) {
    got = 0;
    auto* bytes = static_cast<char*>(data);
    while (got < size) {
        OVERLAPPED at = At(offset + got);
        DWORD n = 0;
        // The call takes a 32-bit count, so a large request is cut up: 2.5 GiB takes at least
        // three passes, each starting where the last one stopped.
        const DWORD ask = static_cast<DWORD>(std::min(size - got, kMostPerCall));
        if (!ReadFile(file, bytes + got, ask, &n, &at)) {
            // The end of the file is no failure: the result is true with 'got' below 'size', which
            // ReadExactlyAtOffset turns into EIO.
            if (GetLastError() == ERROR_HANDLE_EOF) break;
            return Failed();
        }
        if (n == 0) break;
        got += n;
    }
    return true;
}

bool ReadExactlyAtOffset(HANDLE file, std::uint64_t offset, void* data, std::size_t size) {
    std::size_t got = 0;
    if (!ReadAtOffset(file, offset, data, size, got)) return false;
    if (got == size) return true;
    errno = EIO;
    return false;
}

bool WriteAtOffset(HANDLE file, std::uint64_t offset, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        OVERLAPPED at = At(offset + done);
        DWORD n = 0;
        const DWORD ask = static_cast<DWORD>(std::min(bytes.size() - done, kMostPerCall));
        if (!WriteFile(file, bytes.data() + done, ask, &n, &at)) return Failed();
        done += n;
    }
    return true;
}

bool ReadToEnd(HANDLE file, std::string& text) {
    char buffer[65536];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(file, buffer, sizeof buffer, &n, nullptr)) {
            // A pipe whose writer has closed its end reports ERROR_BROKEN_PIPE; that counts as the
            // end of the data. What was read before a real failure stays in 'text'.
            if (GetLastError() == ERROR_BROKEN_PIPE || GetLastError() == ERROR_HANDLE_EOF) return true;
            return Failed();
        }
        if (n == 0) return true;
        text.append(buffer, n);
    }
}

}  // namespace qf
