/*
 * Works on the Windows registry through the wide-character Reg calls, while callers pass and
 * receive UTF-8 names and byte strings. Open or Create puts a key handle in m_hKey; the value
 * calls and DeleteSubKey then act on that key and answer ERROR_INVALID_HANDLE while there is none.
 * Results are Win32 status codes. Only REG_SZ data is converted between UTF-8 and UTF-16; values
 * of other types pass through byte for byte.
 */
#include "platform/system_registry.h"

// system_registry.h brings the status codes before <windows.h>, whose macros of the same
// names carry the same numbers; HKEY_CLASSES_ROOT and HKEY_CURRENT_USER below are the
// system's own.
#include "platform/win32/wide_path.h"

namespace qf {
namespace {

HKEY SystemRoot(RegistryRoot root) {
    switch (root) {
        case RegistryRoot::ClassesRoot:
            return HKEY_CLASSES_ROOT;
        case RegistryRoot::CurrentUser:
            return HKEY_CURRENT_USER;
    }
    return nullptr;
}

// Joins the names with "\" and no leading separator: {"Software", "App"} gives Software\App. An
// empty list gives an empty string, which the Reg calls take as the base key itself.
std::wstring WidePath(const std::vector<std::string>& path) {
    std::wstring joined;
    for (const std::string& name : path) {
        if (!joined.empty()) joined += L'\\';
        joined += Widen(name);
    }
    return joined;
}

HKEY HandleOf(std::intptr_t value) { return reinterpret_cast<HKEY>(value); }

// A REG_SZ value's UTF-16 units as code-page bytes ending in one zero byte.
std::string TextBytes(const std::string& units) {
    // An odd last byte is dropped by the division. Each unit is put together low byte first, so
    // 0x41 0x00 becomes 'A'; the unsigned casts keep bytes from 0x80 up from sign-extending into
    // the other half.
    std::wstring wide(units.size() / 2, L'\0');
    for (std::size_t i = 0; i < wide.size(); ++i)
        wide[i] = static_cast<wchar_t>(static_cast<unsigned char>(units[2 * i]) |
                                       static_cast<unsigned char>(units[2 * i + 1]) << 8);
    // Stored text need not be terminated: without a NUL, end is npos and substr takes everything.
    // Otherwise the text stops at the first NUL, so the result has exactly one, at its end.
    const auto end = wide.find(L'\0');
    std::string bytes = Narrow(std::wstring_view(wide).substr(0, end));
    bytes += '\0';
    return bytes;
}

}  // namespace

bool SystemRegistryAvailable() { return true; }

CSystemRegistryKey::~CSystemRegistryKey() { Close(); }

long CSystemRegistryKey::Open(RegistryRoot root, const std::vector<std::string>& path, std::uint32_t access) {
    const HKEY base = SystemRoot(root);
    if (!base) return ERROR_INVALID_HANDLE;
    HKEY key = nullptr;
    const long status = RegOpenKeyExW(base, WidePath(path).c_str(), 0, access, &key);
    if (status != ERROR_SUCCESS) return status;
    // The key held before is closed only now, so a failed Open leaves it in use.
    Close();
    m_hKey = reinterpret_cast<std::intptr_t>(key);
    return ERROR_SUCCESS;
}

long CSystemRegistryKey::Create(RegistryRoot root, const std::vector<std::string>& path,
                                std::uint32_t access, bool& created) {
    const HKEY base = SystemRoot(root);
    if (!base) return ERROR_INVALID_HANDLE;
    HKEY key = nullptr;
    DWORD disposition = 0;
    const long status = RegCreateKeyExW(base, WidePath(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                        access, nullptr, &key, &disposition);
    if (status != ERROR_SUCCESS) return status;
    Close();
    m_hKey = reinterpret_cast<std::intptr_t>(key);
    // Set only on success. The disposition speaks of the last key in the path, although
    // RegCreateKeyExW also makes missing keys above it.
    created = disposition == REG_CREATED_NEW_KEY;
    return ERROR_SUCCESS;
}

long CSystemRegistryKey::Close() {
    if (!m_hKey) return ERROR_INVALID_HANDLE;
    const long status = RegCloseKey(HandleOf(m_hKey));
    // Zero marks the object as closed, so a second Close, or the destructor after it, does not
    // close the handle twice.
    m_hKey = 0;
    return status;
}

long CSystemRegistryKey::DeleteSubKey(const std::vector<std::string>& path) {
    if (!m_hKey) return ERROR_INVALID_HANDLE;
    // RegDeleteKeyW refuses a key with subkeys (ERROR_ACCESS_DENIED), as the hive does.
    return RegDeleteKeyW(HandleOf(m_hKey), WidePath(path).c_str());
}

long CSystemRegistryKey::SetValue(std::string_view name, std::uint32_t type, std::string_view bytes) {
    if (!m_hKey) return ERROR_INVALID_HANDLE;
    const std::wstring wideName = Widen(name);
    if (type == REG_SZ) {
        // Text ends at the first NUL in 'bytes', or at their end, and gets one terminator of its
        // own. The size passed on counts it: "ab" is three units, stored as 6 bytes.
        const std::wstring text = Widen(bytes.substr(0, bytes.find('\0'))) + L'\0';
        return RegSetValueExW(HandleOf(m_hKey), wideName.c_str(), 0, REG_SZ,
                              reinterpret_cast<const BYTE*>(text.data()),
                              static_cast<DWORD>(text.size() * sizeof(wchar_t)));
    }
    return RegSetValueExW(HandleOf(m_hKey), wideName.c_str(), 0, type,
                          reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()));
}

long CSystemRegistryKey::GetValue(std::string_view name, std::uint32_t& type, std::string& bytes) {
    if (!m_hKey) return ERROR_INVALID_HANDLE;
    const std::wstring wideName = Widen(name);
    DWORD kind = 0, size = 0;
    long status = RegQueryValueExW(HandleOf(m_hKey), wideName.c_str(), nullptr, &kind, nullptr, &size);
    // The value may grow between the two calls: ask again with the new size.
    for (int attempt = 0; status == ERROR_SUCCESS && attempt < 4; ++attempt) {
        bytes.assign(size, '\0');
        status = RegQueryValueExW(HandleOf(m_hKey), wideName.c_str(), nullptr, &kind,
                                  reinterpret_cast<BYTE*>(bytes.data()), &size);
        if (status == ERROR_MORE_DATA) {
            status = ERROR_SUCCESS;
            continue;
        }
        if (status != ERROR_SUCCESS) break;
        // The second query sets 'size' to the bytes it really wrote, which may be fewer than were
        // asked for if the value shrank in between.
        bytes.resize(size);
        type = kind;
        if (kind == REG_SZ) bytes = TextBytes(bytes);
        return ERROR_SUCCESS;
    }
    return status;
}

}  // namespace qf
