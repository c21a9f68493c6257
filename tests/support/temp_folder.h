#pragma once
// A temporary folder that a test owns and that is removed with everything in it.

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace qf::test {

class CTempFolder {
public:
    CTempFolder();
    ~CTempFolder();
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    // The folder's path, ending in "/".
    const std::string& path() const { return m_path; }
    std::string operator/(std::string_view relative) const { return m_path + std::string(relative); }

private:
    std::string m_path;
};

// Whole-file helpers; they fail the test on error.
void WriteFile(const std::string& path, std::string_view bytes);
std::string ReadFile(const std::string& path);
void MakeFolder(const std::string& path);
struct stat StatOf(const std::string& path);

// The environment variables that name the folders the program keeps its settings and
// its state (the journal) in.
#ifdef _WIN32
inline constexpr const char* kConfigHomeVariable = "APPDATA";
inline constexpr const char* kStateHomeVariable = "LOCALAPPDATA";
#else
inline constexpr const char* kConfigHomeVariable = "XDG_CONFIG_HOME";
inline constexpr const char* kStateHomeVariable = "XDG_STATE_HOME";
#endif

// Sets an environment variable of this process, which programs it starts inherit.
void SetEnvironment(const char* name, const std::string& value);

// Points XDG_CONFIG_HOME and XDG_STATE_HOME (APPDATA and LOCALAPPDATA on Windows) into a temporary folder for the lifetime
// of the object and puts the former values back after.
class CScopedUserFolders {
public:
    CScopedUserFolders();
    ~CScopedUserFolders();
    std::string ConfigHome() const { return m_root / "config"; }
    std::string StateHome() const { return m_root / "state"; }
    // The folder the program keeps its journal in: StateHome()/quillforge/.
    std::string JournalFolder() const { return m_root / "state/quillforge/"; }

private:
    CTempFolder m_root;
    std::string m_oldConfig, m_oldState;
    bool m_hadConfig = false, m_hadState = false;
};

}  // namespace qf::test
