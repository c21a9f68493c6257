/*
 * Prepares an isolated settings store for the tests and supplies the exact text that a save is
 * expected to produce. The fixture switches keys to hive files on construction and back to the
 * system's registry on destruction, while its tear-down resets the store shared by the process.
 * The expected texts are assembled from CR LF lines, so tests can compare whole files byte for
 * byte.
 */
#include "tests/settings/hive_fixture.h"

#include <dirent.h>

#include <algorithm>

#include "platform/paths.h"
#include "registry/registry_store.h"
#include "settings/registry_key.h"
#include "settings/settings.h"

namespace qf {

// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it has to stay in
// the namespace of CSettings.
void PrintTo(const CSettings& s, std::ostream* out) {
    *out << "{WorkingDir=" << ::testing::PrintToString(s.m_strWorkingDir)
         << " CurrentDo=" << s.m_nCurrentDo << " UseExplorer=" << s.m_bUseExplorer
         << " CurrentFilter=" << ::testing::PrintToString(s.m_strCurrentFilter)
         << " IncludeSubdirectories=" << s.m_bIncludeSubdirectories
         << " WorkingDirList=" << ::testing::PrintToString(s.m_strWorkingDirList)
         << " FilterList=" << ::testing::PrintToString(s.m_strFilterList)
         << " ShowReport=" << s.m_bShowReport << "}";
}

namespace test {

std::string CrLf(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (auto line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

const std::string& SettingsHiveHead() {
    // Built on the first call, which lets constants at namespace scope in other source files use
    // it whatever the order of static initialization.
    static const std::string head = CrLf({
    "REGEDIT4",
    "",
    "[HKEY_CURRENT_USER\\Software]",
    "",
    "[HKEY_CURRENT_USER\\Software\\Tidewright]",
    "",
    "[HKEY_CURRENT_USER\\Software\\Tidewright\\Quillforge]",
    });
    return head;
}

const std::string& DefaultSettingsValues() {
    // FilterList holds the byte 05, so it is expected as hex(1) with a closing 00; the long line
    // breaks after a comma and a backslash and continues after two blanks.
    static const std::string values = CrLf({
    R"("WorkingDir"="/")",
    R"("CurrentDo"=dword:00000000)",
    R"("UseExplorer"=dword:00000000)",
    R"("CurrentFilter"="*.htm; *.html")",
    R"("IncludeSubdirectories"=dword:00000000)",
    R"("WorkingDirList"="")",
    R"("FilterList"=hex(1):2a,2e,68,74,6d,3b,20,2a,2e,68,74,6d,6c,05,2a,2e,2a,05,2a,\)",
    R"(  2e,61,73,70,78,05,2a,2e,74,78,74,05,2a,2e,73,79,73,05,2a,2e,69,6e,69,05,00)",
    R"("ShowReport"=dword:00000001)",
    // Each file's own line breaks where none is saved (CR LF on Windows).
    kDefaultKeepLineBreaks ? R"("KeepLineBreaks"=dword:00000001)" : R"("KeepLineBreaks"=dword:00000000)",
    R"("IncludeVersionControl"=dword:00000000)",
    R"("WindowPlacement"="")",
    });
    return values;
}

CHiveFixture::CHiveFixture() { UseSystemRegistry(false); }

CHiveFixture::~CHiveFixture() { UseSystemRegistry(true); }

void CHiveFixture::SetUp() { CRegistryStore::Instance().TakeNotices(); }

// The store is one instance for the whole process, so a read-only flag or a short lock wait left
// by one test would reach the next.
void CHiveFixture::TearDown() {
    auto& store = CRegistryStore::Instance();
    store.TakeNotices();
    store.SetReadOnly(false);
    store.SetLockWait(std::chrono::seconds(5));
}

void CHiveFixture::WriteHive(std::string_view text) const {
    // A failed assertion leaves just this helper; the calling test goes on unless it checks for
    // the failure itself.
    ASSERT_TRUE(EnsureFolder(Folder()));
    WriteFile(HivePath(), text);
}

std::vector<std::string> CHiveFixture::FolderEntries() const {
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty list, the same as an empty folder.
    if (DIR* dir = opendir(Folder().c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
    }
    // readdir promises no order, and tests compare the list element by element.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace test
}  // namespace qf
