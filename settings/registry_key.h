#pragma once
// CRegistryKey: one open registry key. Every registry access of the program goes
// through it.
//
// Each operation returns a status code (platform/registry_types.h): ERROR_SUCCESS (0)
// or the reason it failed. Operations on a key that is not open return
// ERROR_INVALID_HANDLE (6); on a key deleted since it was opened, ERROR_KEY_DELETED.
// Key and value names compare without regard to ASCII letter case; the empty value
// name is the key's default value.
//
// Where the system has a registry of its own (Windows), keys live there; elsewhere, or
// when UseSystemRegistry(false) was called, in the hive files of registry/.
//
// An open key on a hive is a session on its root's hive (registry/registry_store.h): a key
// opened for reading sees the hive as it was when opened; a key opened with a right to
// change it, and every created key, holds the hive's lock until it is closed, and what
// was written reaches the disk when the process's last such key is closed (Close then
// says whether it did). Open a key, use it and close it within one operation.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry_types.h"
#include "platform/system_registry.h"

namespace qf {

// Chooses the back end of the keys opened from then on: the system's registry (the
// default where there is one) or the hive files. For the hive's own tests on Windows.
void UseSystemRegistry(bool use);
bool UsingSystemRegistry();

class CRegistryKey {
public:
    CRegistryKey() = default;
    ~CRegistryKey();  // closes a key left open, without reporting
    CRegistryKey(const CRegistryKey&) = delete;
    CRegistryKey& operator=(const CRegistryKey&) = delete;

    // Opens an existing key; "" opens the root itself. On success a key that was open
    // before is closed. ERROR_FILE_NOT_FOUND when the key does not exist,
    // ERROR_BAD_PATHNAME for an empty name in the path, ERROR_INVALID_HANDLE for an
    // unknown root, ERROR_ACCESS_DENIED when 'access' asks to change a hive that
    // cannot be written, ERROR_TIMEOUT when another process held its lock too long.
    long Open(RegistryRoot root, std::string_view subkey, std::uint32_t access);

    // Opens the key, creating it and every missing key above it. 'keyClass' and
    // 'security' are accepted and not kept. Only REG_OPTION_NON_VOLATILE is supported
    // (ERROR_INVALID_PARAMETER otherwise, for a name holding NUL, CR or LF, and for a
    // key more than kMostKeyDepth deep).
    // ERROR_ACCESS_DENIED when the hive cannot be written, whether or not the key
    // exists. 'disposition' (may be null) receives REG_CREATED_NEW_KEY or
    // REG_OPENED_EXISTING_KEY.
    long Create(RegistryRoot root, std::string_view subkey, const char* keyClass,
                std::uint32_t options, std::uint32_t access, const void* security,
                std::uint32_t* disposition);

    // Closes the key; no key is open afterwards, whatever the status. The status is
    // that of bringing the process's changes to the disk when this was the last key
    // holding the lock; ERROR_INVALID_HANDLE when no key was open.
    long Close();

    // Deletes a key below this one ("name" or "a\name"). ERROR_FILE_NOT_FOUND when it
    // does not exist, ERROR_ACCESS_DENIED when it has subkeys or this key was opened
    // without a right to change the hive, ERROR_INVALID_PARAMETER for the empty name.
    long DeleteSubKey(std::string_view name);

    // Write a REG_DWORD of 4 bytes, little-endian, or a REG_SZ of the text's bytes and
    // a terminating zero. ERROR_ACCESS_DENIED without KEY_SET_VALUE.
    long WriteNumber(std::uint32_t value, std::string_view name);
    long WriteText(std::string_view text, std::string_view name);

    // Copies a value's bytes, whatever its type, to 'dest'; a capacity of -1 stands
    // for 4. ERROR_FILE_NOT_FOUND for a missing value, ERROR_MORE_DATA when it is
    // larger than the capacity ('dest' is then untouched), ERROR_ACCESS_DENIED without
    // KEY_QUERY_VALUE, ERROR_INVALID_PARAMETER for another negative capacity.
    long ReadBytes(void* dest, std::string_view name, long capacity = -1);
    // Reads up to 4 bytes over the little-endian bytes of 'number'; use it only when
    // the status is 0.
    long ReadNumber(std::uint32_t& number, std::string_view name);
    // Reads a value of at most 'capacity' bytes; the text is its bytes up to the first
    // zero byte. On failure the text is emptied.
    long ReadText(std::string& text, std::string_view name, long capacity);
    // A value's stored type and size in bytes; ERROR_FILE_NOT_FOUND when it is missing.
    long QueryValue(std::string_view name, std::uint32_t& type, std::size_t& size);

    bool IsOpen() const { return m_hKey != nullptr; }

private:
    struct COpenKey {
        RegistryRoot m_root;
        std::vector<std::string> m_path;
        std::uint32_t m_nAccess;
        bool m_bWriting;  // holds a writing session on the hive
        std::unique_ptr<CSystemRegistryKey> m_system;  // the key in the system's registry,
                                                       // null for a key of a hive
    };

    long WriteValue(std::string_view name, std::uint32_t type, std::string bytes);
    // The value's bytes, or a status.
    long ReadValue(std::string_view name, long capacity, std::string& bytes);

    std::unique_ptr<COpenKey> m_hKey;  // null when no key is open
};

}  // namespace qf
