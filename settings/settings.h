#pragma once
// The eleven settings the main window keeps between runs, as values of the key
// Software\Tidewright\Quillforge under HKEY_CURRENT_USER.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qf {

inline constexpr std::string_view kSettingsKey = "Software\\Tidewright\\Quillforge";

// The folder offered when none is stored.
inline constexpr std::string_view kDefaultWorkingDir = "/";

// "Keep Each File's Line Breaks" where none is saved: on Linux the additions follow each
// file's own line breaks; the Windows build writes CR LF unless asked otherwise.
#ifdef _WIN32
inline constexpr int kDefaultKeepLineBreaks = 0;
#else
inline constexpr int kDefaultKeepLineBreaks = 1;
#endif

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
    int m_bIncludeVcs;      // "Include Version-Control Folders" in the File menu
    // The main window's place and size: "x y width height maximized" in pixels, the
    // last 1 for a maximized window; empty when none was kept.
    std::string m_strWindowPlace;

    bool operator==(const CSettings&) const = default;
};

// Reads the stored settings. A setting that is missing, stored with another type than
// its own, or (the folder and the filter) a text longer than 255 bytes, keeps its
// default; without the key every setting does. A history is read whole. Never fails;
// what the user must hear of reading the hive is left for TakeSettingsNotices.
CSettings LoadSettings();

// The folder the window stored, when one really is: stored as a text of at most 255
// bytes and not empty, read as LoadSettings reads it. False otherwise, where
// LoadSettings gives the default folder instead.
bool LoadStoredWorkingDir(std::string& folder);

// How many finished runs are kept for undo, and how many megabytes of former content
// they may keep at most: the values "UndoRuns" and "UndoMegabytes" of the same key,
// numbers that only a person sets (0 runs keeps none); the window never writes them.
struct CUndoSettings {
    std::uint32_t nRuns = 20;
    std::uint32_t nMegabytes = 2048;
};
CUndoSettings LoadUndoSettings();

// Writes all eleven settings in one change of the hive. A history longer than 255 bytes
// loses its oldest items until it fits, so that what is saved comes back. ERROR_SUCCESS
// when they reached the disk; otherwise the first failure (the key could not be
// created, the lock was held too long by another process, a value could not be
// written, the hive could not be replaced).
long SaveSettings(const CSettings& settings);

// From now on the settings are only read: nothing is created, renamed or written in
// the configuration folder, and saving is refused. For runs that must leave no trace.
void ReadSettingsOnly();

// What reading the settings met since the last call, a line each, each trouble once
// per process: "HIVE: unreadable lines skipped (copy in COPY)" and the like.
std::vector<std::string> TakeSettingsNotices();

// The message the window shows at its start for those lines.
std::string SettingsNoticeMessage(const std::vector<std::string>& notices);

// The line telling why saving failed ("HIVE: settings not saved: ..."), or "" for a
// success and for a hive that may not be written, which is the user's choice.
std::string SettingsSaveErrorText(long status);

}  // namespace qf
