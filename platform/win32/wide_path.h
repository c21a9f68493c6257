#pragma once
// The boundary between the program's byte strings (UTF-8, "/" or "\" between names)
// and the wide-character Win32 calls, for the Win32 implementations of platform/.

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace qf {

// UTF-8 to UTF-16 and back, never through the ANSI code page, so no character is lost
// to a '?'. A byte sequence that is no character (or a lone surrogate) becomes U+FFFD.
std::wstring Widen(std::string_view text);
std::string Narrow(std::wstring_view text);

// The path as Win32 calls take it without the MAX_PATH limit: absolute, "\" between
// names, with the "\\?\" (or "\\?\UNC\") prefix. A relative path is taken from the
// current folder.
std::wstring LongPath(std::string_view path);
// A path that Win32 returned, back in the program's form: no "\\?\" prefix, "/"
// between names.
std::string ProgramPath(std::wstring_view path);

// The path of the file an open handle holds, links resolved, in the program's form;
// empty when it cannot be told.
std::string FinalPath(HANDLE file);

// The file index of an open file: with the volume serial number, the same for every
// path of one file.
inline std::uint64_t FileIndex(const BY_HANDLE_FILE_INFORMATION& info) {
    return (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
}

// The system's own text for a Win32 error code, in UTF-8 and without its line end
// ("Access is denied."); empty when the system has none.
std::string SystemMessage(DWORD error);

// The C library's error number nearest to a Win32 error code.
int ErrnoOf(DWORD error);
// Sets errno from GetLastError() and returns false, for "return Failed();".
bool Failed();

// A handle closed when it goes out of scope.
class CHandle {
public:
    explicit CHandle(HANDLE handle = INVALID_HANDLE_VALUE) : m_handle(handle) {}
    ~CHandle() { Reset(); }
    CHandle(const CHandle&) = delete;
    CHandle& operator=(const CHandle&) = delete;
    HANDLE get() const { return m_handle; }
    bool Valid() const { return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr; }
    HANDLE Release() {
        HANDLE handle = m_handle;
        m_handle = INVALID_HANDLE_VALUE;
        return handle;
    }
    void Reset() {
        if (Valid()) CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE m_handle;
};

// Reads 'size' bytes at 'offset' (fewer at the end of the file; 'got' tells how many).
bool ReadAtOffset(HANDLE file, std::uint64_t offset, void* data, std::size_t size, std::size_t& got);
// Reads exactly 'size' bytes at 'offset'; false with errno EIO when the file ends before.
bool ReadExactlyAtOffset(HANDLE file, std::uint64_t offset, void* data, std::size_t size);
// Writes all of 'bytes' at 'offset'.
bool WriteAtOffset(HANDLE file, std::uint64_t offset, std::string_view bytes);
// Appends the whole file from its start to 'text'.
bool ReadToEnd(HANDLE file, std::string& text);

}  // namespace qf
