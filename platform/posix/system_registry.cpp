/*
 * Each key operation here refuses with ERROR_INVALID_HANDLE whatever its arguments, as no system
 * key ever stands behind the object.
 */
#include "platform/system_registry.h"

namespace qf {

// Linux has no registry of its own: CRegistryKey keeps its hive files (registry/).
bool SystemRegistryAvailable() { return false; }

CSystemRegistryKey::~CSystemRegistryKey() = default;

long CSystemRegistryKey::Open(RegistryRoot, const std::vector<std::string>&, std::uint32_t) {
    return ERROR_INVALID_HANDLE;
}

// The bool is left untouched, so a caller must look at the status before reading it.
long CSystemRegistryKey::Create(RegistryRoot, const std::vector<std::string>&, std::uint32_t, bool&) {
    return ERROR_INVALID_HANDLE;
}

long CSystemRegistryKey::Close() { return ERROR_INVALID_HANDLE; }

long CSystemRegistryKey::DeleteSubKey(const std::vector<std::string>&) { return ERROR_INVALID_HANDLE; }

long CSystemRegistryKey::SetValue(std::string_view, std::uint32_t, std::string_view) {
    return ERROR_INVALID_HANDLE;
}

// Neither output is written; both keep what the caller put there.
long CSystemRegistryKey::GetValue(std::string_view, std::uint32_t&, std::string&) {
    return ERROR_INVALID_HANDLE;
}

}  // namespace qf
