#pragma once
// The vocabulary of the per-user registry: root keys, access rights, value types,
// creation options and the status codes that every registry operation returns.
//
// The names are those of the registry API the program's key and value layout comes
// from, so that registry code reads the same here as it would there.

#include <cstdint>

namespace qf {

// The root keys; each has its own hive file.
enum class RegistryRoot : std::uint32_t {
    ClassesRoot = 0x80000000u,
    CurrentUser = 0x80000001u,
};
inline constexpr RegistryRoot HKEY_CLASSES_ROOT = RegistryRoot::ClassesRoot;
inline constexpr RegistryRoot HKEY_CURRENT_USER = RegistryRoot::CurrentUser;

// Status codes: 0 is success, every other value names the failure.
inline constexpr long ERROR_SUCCESS = 0;
inline constexpr long ERROR_FILE_NOT_FOUND = 2;     // no such key or value
inline constexpr long ERROR_ACCESS_DENIED = 5;      // the hive cannot be written, the key
                                                    // was opened without that right, or
                                                    // a key to delete has subkeys
inline constexpr long ERROR_INVALID_HANDLE = 6;     // no key is open, or an unknown root
inline constexpr long ERROR_WRITE_FAULT = 29;       // the hive file could not be replaced
inline constexpr long ERROR_INVALID_PARAMETER = 87; // a name the hive cannot hold, an
                                                    // unsupported option or capacity
inline constexpr long ERROR_DISK_FULL = 112;        // no space left for the new hive file
inline constexpr long ERROR_BAD_PATHNAME = 161;     // a key path with an empty name in it
inline constexpr long ERROR_MORE_DATA = 234;        // the value is larger than the space given
inline constexpr long ERROR_KEY_DELETED = 1018;     // the open key has since been deleted
inline constexpr long ERROR_TIMEOUT = 1460;         // another process held the hive's lock
                                                    // for longer than the store waits

// Access rights asked for when a key is opened or created.
inline constexpr std::uint32_t KEY_QUERY_VALUE = 0x0001;
inline constexpr std::uint32_t KEY_SET_VALUE = 0x0002;
inline constexpr std::uint32_t KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr std::uint32_t KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr std::uint32_t KEY_READ = 0x20019;
inline constexpr std::uint32_t KEY_WRITE = 0x20006;
inline constexpr std::uint32_t KEY_ALL_ACCESS = 0xF003F;

// Value types. The hive keeps any type number it reads; the program writes only
// REG_SZ (bytes with a terminating zero) and REG_DWORD (4 bytes, little-endian).
inline constexpr std::uint32_t REG_NONE = 0;
inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_BINARY = 3;
inline constexpr std::uint32_t REG_DWORD = 4;

// Creation options and what Create reports it did.
inline constexpr std::uint32_t REG_OPTION_NON_VOLATILE = 0;
inline constexpr std::uint32_t REG_CREATED_NEW_KEY = 1;
inline constexpr std::uint32_t REG_OPENED_EXISTING_KEY = 2;

}  // namespace qf
