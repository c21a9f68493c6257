#include "settings/settings.h"

#include <cstdint>
#include <variant>

#include "registry/registry_text.h"
#include "selection/filters.h"
#include "selection/split_list.h"
#include "settings/registry_key.h"

namespace qf {
namespace {

// Texts are read with room for 255 bytes and the terminating zero; a longer text
// counts as missing. A history is read whole, however long, but saved only as long as
// a text is read back, so that a restart brings back its most recent items.
constexpr long kTextCapacity = 256;
constexpr long kHistoryCapacity = static_cast<long>(kMostValueBytes);
constexpr std::size_t kMostSavedHistory = kTextCapacity - 1;
constexpr std::uint32_t kNumberSize = 4;

// One setting: its value name, its member (a text member is a REG_SZ, a number member
// a REG_DWORD), its default, and for a text the room it is read with. Loading and
// saving go through the table in its order.
struct CSettingEntry {
    std::string_view m_strName;
    std::variant<std::string CSettings::*, int CSettings::*> m_member;
    std::string_view m_strDefault;
    int m_nDefault;
    long m_nCapacity;
};

constexpr CSettingEntry Text(std::string_view name, std::string CSettings::*member,
                             std::string_view fallback) {
    return {name, member, fallback, 0, kTextCapacity};
}
constexpr CSettingEntry History(std::string_view name, std::string CSettings::*member,
                                std::string_view fallback) {
    return {name, member, fallback, 0, kHistoryCapacity};
}
constexpr CSettingEntry Number(std::string_view name, int CSettings::*member, int fallback) {
    return {name, member, {}, fallback, 0};
}

const CSettingEntry kSettingsTable[] = {
    Text("WorkingDir", &CSettings::m_strWorkingDir, kDefaultWorkingDir),
    Number("CurrentDo", &CSettings::m_nCurrentDo, 0),
    Number("UseExplorer", &CSettings::m_bUseExplorer, 0),
    Text("CurrentFilter", &CSettings::m_strCurrentFilter, kDefaultFilter),
    Number("IncludeSubdirectories", &CSettings::m_bIncludeSubdirectories, 0),
    History("WorkingDirList", &CSettings::m_strWorkingDirList, ""),
    History("FilterList", &CSettings::m_strFilterList, kDefaultFilterList),
    Number("ShowReport", &CSettings::m_bShowReport, 1),
    Number("KeepLineBreaks", &CSettings::m_bKeepLineBreaks, kDefaultKeepLineBreaks),
    Number("IncludeVersionControl", &CSettings::m_bIncludeVcs, 0),
    Text("WindowPlacement", &CSettings::m_strWindowPlace, ""),
};

// Whether the value is stored with this type (and, for a number, its 4 bytes): a value
// of another type counts as missing.
bool StoredAs(CRegistryKey& key, std::string_view name, std::uint32_t type) {
    std::uint32_t storedType = REG_NONE;
    std::size_t size = 0;
    return key.QueryValue(name, storedType, size) == ERROR_SUCCESS && storedType == type &&
           (type != REG_DWORD || size == kNumberSize);
}

// The most recent items of a history that fit what loading reads back as a text: the
// oldest items, at the end, go first.
std::string FitHistory(std::string list) {
    while (list.size() > kMostSavedHistory) {
        const auto separator = list.rfind(kListSeparator, list.size() - 2);
        list.resize(separator == std::string::npos ? 0 : separator + 1);
    }
    return list;
}

template <typename... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <typename... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

}  // namespace

CSettings::CSettings() {
    for (const auto& entry : kSettingsTable) {
        std::visit(Overloaded{
                       [&](std::string CSettings::*text) { this->*text = entry.m_strDefault; },
                       [&](int CSettings::*number) { this->*number = entry.m_nDefault; },
                   },
                   entry.m_member);
    }
}

CUndoSettings LoadUndoSettings() {
    CUndoSettings undo;
    CRegistryKey key;
    if (key.Open(HKEY_CURRENT_USER, kSettingsKey, KEY_READ) == ERROR_SUCCESS) {
        std::uint32_t value = 0;
        if (StoredAs(key, "UndoRuns", REG_DWORD) && key.ReadNumber(value, "UndoRuns") == ERROR_SUCCESS)
            undo.nRuns = value;
        if (StoredAs(key, "UndoMegabytes", REG_DWORD) &&
            key.ReadNumber(value, "UndoMegabytes") == ERROR_SUCCESS)
            undo.nMegabytes = value;
    }
    key.Close();
    return undo;
}

CSettings LoadSettings() {
    CSettings settings;
    CRegistryKey key;
    // Loading only reads, so it asks for no more: a hive that cannot be written still
    // gives its values.
    if (key.Open(HKEY_CURRENT_USER, kSettingsKey, KEY_READ) == ERROR_SUCCESS) {
        for (const auto& entry : kSettingsTable) {
            std::visit(Overloaded{
                           [&](std::string CSettings::*text) {
                               std::string value;
                               if (StoredAs(key, entry.m_strName, REG_SZ) &&
                                   key.ReadText(value, entry.m_strName, entry.m_nCapacity) == ERROR_SUCCESS)
                                   settings.*text = std::move(value);
                           },
                           [&](int CSettings::*number) {
                               auto value = static_cast<std::uint32_t>(settings.*number);
                               if (StoredAs(key, entry.m_strName, REG_DWORD) &&
                                   key.ReadNumber(value, entry.m_strName) == ERROR_SUCCESS)
                                   settings.*number = static_cast<int>(value);
                           },
                       },
                       entry.m_member);
        }
    }
    key.Close();
    return settings;
}

bool LoadStoredWorkingDir(std::string& folder) {
    CRegistryKey key;
    const bool read = key.Open(HKEY_CURRENT_USER, kSettingsKey, KEY_QUERY_VALUE) == ERROR_SUCCESS &&
                      StoredAs(key, "WorkingDir", REG_SZ) &&
                      key.ReadText(folder, "WorkingDir", kTextCapacity) == ERROR_SUCCESS;
    key.Close();
    return read && !folder.empty();
}

long SaveSettings(const CSettings& settings) {
    CRegistryKey key;
    long status = key.Create(HKEY_CURRENT_USER, kSettingsKey, nullptr, REG_OPTION_NON_VOLATILE,
                             KEY_ALL_ACCESS, nullptr, nullptr);
    if (status == ERROR_SUCCESS) {
        for (const auto& entry : kSettingsTable) {
            const long written = std::visit(
                Overloaded{
                    [&](std::string CSettings::*text) {
                        if (entry.m_nCapacity == kHistoryCapacity)
                            return key.WriteText(FitHistory(settings.*text), entry.m_strName);
                        return key.WriteText(settings.*text, entry.m_strName);
                    },
                    [&](int CSettings::*number) {
                        return key.WriteNumber(static_cast<std::uint32_t>(settings.*number),
                                               entry.m_strName);
                    },
                },
                entry.m_member);
            if (status == ERROR_SUCCESS) status = written;
        }
    }
    const long closed = key.Close();
    return status != ERROR_SUCCESS ? status : closed;
}

}  // namespace qf
