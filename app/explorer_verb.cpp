/*
 * Adds, removes and looks up the verb by walking two fixed tables of key paths, one in creation
 * order and one in deletion order. RegisterExplorerVerb builds the command line first and touches
 * no key when VerbCommandLine returns nothing. Both walks handle one key at a time and close it
 * before the next, and neither undoes earlier steps when a later one fails.
 */
#include "app/explorer_verb.h"

#include <string_view>
#include <vector>

#include "platform/paths.h"
#include "settings/registry_key.h"

namespace qf {
namespace {

// Shared by the lookup and both tables, so the key that is tested is also the first one created.
constexpr std::string_view kFolderVerbKey = "Directory\\shell\\Quillforge";
constexpr std::string_view kMenuText = "Open Quillforge Here";

struct CVerbKey {
    std::string_view path;
    bool bCommand;  // the "command" subkey, whose value is the command line
};
constexpr CVerbKey kVerbKeys[] = {
    {kFolderVerbKey, false},
    {"Directory\\shell\\Quillforge\\command", true},
    {"Drive\\shell\\Quillforge", false},
    {"Drive\\shell\\Quillforge\\command", true},
};

// A key cannot be deleted while it has subkeys, so each "command" goes first.
struct CRemoval {
    std::string_view parent;
    std::string_view child;
};
constexpr CRemoval kRemovals[] = {
    {kFolderVerbKey, "command"},
    {"Directory\\shell", "Quillforge"},
    {"Drive\\shell\\Quillforge", "command"},
    {"Drive\\shell", "Quillforge"},
};

// Takes an unsigned char so that bytes from 0x80 up, as in UTF-8 names, pass; as negative signed
// values they would fail the 0x20 test.
bool SafeInQuotes(unsigned char c) { return c >= 0x20 && c != 0x7F && c != '"' && c != '\\' && c != '%'; }

}  // namespace

bool IsExplorerVerbRegistered() {
    CRegistryKey key;
    const long status = key.Open(HKEY_CLASSES_ROOT, kFolderVerbKey, KEY_ALL_ACCESS);
    key.Close();
    return status == ERROR_SUCCESS;
}

std::string VerbCommandLine(const std::string& programPath) {
    if (programPath.empty() || programPath.front() != '/') return {};
    for (const char c : programPath)
        if (!SafeInQuotes(static_cast<unsigned char>(c))) return {};
    // For "/opt/quillforge" the result is "/opt/quillforge" "%1", quotes included, so a space in
    // either path does not split it.
    return "\"" + programPath + "\" \"%1\"";
}

bool RegisterExplorerVerb(const std::string& programPath) {
    const std::string commandLine = VerbCommandLine(programPath);
    if (commandLine.empty()) return false;
    for (const CVerbKey& verbKey : kVerbKeys) {
        CRegistryKey key;
        const long status = key.Create(HKEY_CLASSES_ROOT, verbKey.path, nullptr, REG_OPTION_NON_VOLATILE,
                                       KEY_ALL_ACCESS, nullptr, nullptr);
        if (status == ERROR_SUCCESS) key.WriteText(verbKey.bCommand ? commandLine : kMenuText, "");
        key.Close();
        if (status != ERROR_SUCCESS) return false;
    }
    return true;
}

bool UnregisterExplorerVerb() {
    for (const CRemoval& removal : kRemovals) {
        CRegistryKey key;
        const long status = key.Open(HKEY_CLASSES_ROOT, removal.parent, KEY_ALL_ACCESS);
        if (status == ERROR_SUCCESS) key.DeleteSubKey(removal.child);
        key.Close();
        if (status != ERROR_SUCCESS) return false;
    }
    return true;
}

std::string ProgramPath() { return OwnProgramPath(); }

}  // namespace qf
