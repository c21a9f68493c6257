#pragma once
// The operating system's own registry, where it has one (Windows): the back end of
// CRegistryKey there, so that settings live where Windows users expect them. Elsewhere
// it is absent and every operation answers ERROR_INVALID_HANDLE.
//
// Names and REG_SZ texts are byte strings of the system code page, converted to and
// from UTF-16 at this boundary; a REG_SZ value's bytes end in one zero byte, as the
// hive files keep them. The status codes are the registry's own (registry_types.h).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry_types.h"

namespace qf {

// True when this system has a registry of its own.
bool SystemRegistryAvailable();

class CSystemRegistryKey {
public:
    CSystemRegistryKey() = default;
    ~CSystemRegistryKey();  // closes without reporting
    CSystemRegistryKey(const CSystemRegistryKey&) = delete;
    CSystemRegistryKey& operator=(const CSystemRegistryKey&) = delete;

    // Opens the key at 'path' below 'root' (an empty path opens the root itself).
    long Open(RegistryRoot root, const std::vector<std::string>& path, std::uint32_t access);
    // Opens the key, creating it and every missing key above it; 'created' tells
    // whether the key itself is new.
    long Create(RegistryRoot root, const std::vector<std::string>& path, std::uint32_t access,
                bool& created);
    long Close();

    // Deletes the key at 'path' below this one; ERROR_ACCESS_DENIED when it has subkeys.
    long DeleteSubKey(const std::vector<std::string>& path);
    long SetValue(std::string_view name, std::uint32_t type, std::string_view bytes);
    // A value's type and all of its bytes.
    long GetValue(std::string_view name, std::uint32_t& type, std::string& bytes);

private:
    std::intptr_t m_hKey = 0;  // the system's key handle; 0 when none is open
};

}  // namespace qf
