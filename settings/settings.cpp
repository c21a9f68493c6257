#include "settings/settings.h"

#include <cstdint>
#include <variant>

#include "selection/filters.h"
#include "settings/registry_key.h"

namespace qf {
namespace {

// Texts are read with room for 255 bytes and the terminating zero; a longer text
// counts as missing.
constexpr long kTextCapacity = 256;

// One setting: its value name, its member (a text member is a REG_SZ, a number member
// a REG_DWORD) and its default. Loading and saving go through the table in its order.
struct CSettingEntry {
    std::string_view m_strName;
    std::variant<std::string CSettings::*, int CSettings::*> m_member;
    std::string_view m_strDefault;
    int m_nDefault;
};

constexpr CSettingEntry Text(std::string_view name, std::string CSettings::*member,
                             std::string_view fallback) {
    return {name, member, fallback, 0};
}
constexpr CSettingEntry Number(std::string_view name, int CSettings::*member, int fallback) {
    return {name, member, {}, fallback};
}

const CSettingEntry kSettingsTable[] = {
    Text("WorkingDir", &CSettings::m_strWorkingDir, kDefaultWorkingDir),
    Number("CurrentDo", &CSettings::m_nCurrentDo, 0),
    Number("UseExplorer", &CSettings::m_bUseExplorer, 0),
    Text("CurrentFilter", &CSettings::m_strCurrentFilter, kDefaultFilter),
    Number("IncludeSubdirectories", &CSettings::m_bIncludeSubdirectories, 0),
    Text("WorkingDirList", &CSettings::m_strWorkingDirList, ""),
    Text("FilterList", &CSettings::m_strFilterList, kDefaultFilterList),
    Number("ShowReport", &CSettings::m_bShowReport, 1),
    Number("KeepLineBreaks", &CSettings::m_bKeepLineBreaks, 0),
};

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
                               if (key.ReadText(value, entry.m_strName, kTextCapacity) == ERROR_SUCCESS)
                                   settings.*text = std::move(value);
                           },
                           [&](int CSettings::*number) {
                               auto value = static_cast<std::uint32_t>(settings.*number);
                               if (key.ReadNumber(value, entry.m_strName) == ERROR_SUCCESS)
                                   settings.*number = static_cast<int>(value);
                           },
                       },
                       entry.m_member);
        }
    }
    key.Close();
    return settings;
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
