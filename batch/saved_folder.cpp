#include "batch/saved_folder.h"

#include "settings/registry_key.h"
#include "settings/settings.h"

namespace qf {

bool ReadSavedFolder(std::string& folder) {
    // Room for 255 bytes and the terminating zero, as the settings are loaded.
    constexpr long kTextCapacity = 256;
    CRegistryKey key;
    if (key.Open(HKEY_CURRENT_USER, kSettingsKey, KEY_QUERY_VALUE) != ERROR_SUCCESS) return false;
    const long status = key.ReadText(folder, "WorkingDir", kTextCapacity);
    key.Close();
    return status == ERROR_SUCCESS && !folder.empty();
}

}  // namespace qf
