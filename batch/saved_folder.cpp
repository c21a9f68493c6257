#include "batch/saved_folder.h"

#include "settings/registry_key.h"
#include "settings/settings.h"

namespace qf {

bool ReadSavedFolder(std::string& folder) {
    // Room for 255 bytes and the terminating zero, as the settings are loaded.
    constexpr long kTextCapacity = 256;
    CRegistryKey key;
    if (key.Open(HKEY_CURRENT_USER, kSettingsKey, KEY_QUERY_VALUE) != ERROR_SUCCESS) return false;
    // A value of another type is no folder, as the window reads it.
    std::uint32_t type = REG_NONE;
    std::size_t size = 0;
    const long status = key.QueryValue("WorkingDir", type, size) == ERROR_SUCCESS && type == REG_SZ
                            ? key.ReadText(folder, "WorkingDir", kTextCapacity)
                            : ERROR_FILE_NOT_FOUND;
    key.Close();
    return status == ERROR_SUCCESS && !folder.empty();
}

}  // namespace qf
