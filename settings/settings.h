#pragma once
// The nine settings the main window keeps between runs, as values of the key
// Software\Tidewright\Quillforge under HKEY_CURRENT_USER.

#include <string>
#include <string_view>

namespace qf {

inline constexpr std::string_view kSettingsKey = "Software\\Tidewright\\Quillforge";

// The folder offered when none is stored.
inline constexpr std::string_view kDefaultWorkingDir = "/";

// The settings as plain values. A default-constructed object holds every default.
// The two lists are history list texts: each item followed by the byte 0x05. The
// flags and the criterion kind keep whatever number was stored (0 unchecked, 1
// checked; -1 for no kind), so that values the program never writes pass through.
struct CSettings {
    CSettings();

    std::string m_strWorkingDir;
    int m_nCurrentDo;
    int m_bUseExplorer;
    std::string m_strCurrentFilter;
    int m_bIncludeSubdirectories;
    std::string m_strWorkingDirList;
    std::string m_strFilterList;
    int m_bShowReport;
    int m_bKeepLineBreaks;  // "Keep Each File's Line Breaks" in the Criteria menu

    bool operator==(const CSettings&) const = default;
};

// Reads the stored settings. A setting that is missing, or a text longer than 255
// bytes, keeps its default; without the key every setting does. Never fails.
CSettings LoadSettings();

// Writes all nine settings in one change of the hive. ERROR_SUCCESS when they reached
// the disk; otherwise the first failure (the key could not be created, a value could
// not be written, the hive could not be replaced), which callers may ignore.
long SaveSettings(const CSettings& settings);

}  // namespace qf
