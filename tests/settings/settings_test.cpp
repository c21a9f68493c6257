/*
 * Saves and loads the program's settings through the hive file, checking the exact bytes written
 * and the defaults used when a value is missing or unfit. Most tests are tables whose rows share
 * one temporary folder, so a row may start from the file that the row before it left, unless the
 * loop removes it. Settings are compared as whole objects, which also catches a value that changed
 * by accident. The last tests cover the size limit of the histories and a store that cannot be
 * written.
 */
#include "settings/settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/registry_types.h"
#include "selection/filters.h"
#include "selection/split_list.h"
#include "tests/settings/hive_fixture.h"

namespace qf {
namespace {

using ::testing::ElementsAre;
using test::CrLf;
using test::ReadFile;
using test::WriteFile;

// Without a line end, so that hives with CR, LF or CR LF can all be put together from it.
const std::string kSection = "[HKEY_CURRENT_USER\\Software\\Tidewright\\Quillforge]";

// What saving the defaults writes, byte for byte.
const std::string kDefaultHive = test::SettingsHiveHead() + test::DefaultSettingsValues() + "\r\n";

// Starts from the defaults, so a row states just the fields that differ from them.
CSettings With(const std::function<void(CSettings&)>& change) {
    CSettings settings;
    change(settings);
    return settings;
}

// A hive holding the settings key with these value lines.
std::string HiveWith(std::initializer_list<std::string_view> valueLines) {
    std::string text = CrLf({"REGEDIT4", "", kSection});
    for (auto line : valueLines) text += CrLf({line});
    return text;
}

// A quoted text value line of 'length' bytes.
std::string LongText(std::string_view name, std::size_t length) {
    // The length is that of the text between the quotes; the closing zero, which counts against a
    // read's capacity, comes on top.
    return "\"" + std::string(name) + "\"=\"" + std::string(length, 'd') + "\"";
}

using SettingsFile = test::CHiveFixture;

TEST_F(SettingsFile, SaveWritesExactHive) {
    const struct {
        const char* name;
        CSettings settings;
        std::string hive;
    } cases[] = {
        {"defaults", CSettings{}, kDefaultHive},
        {"changed values",
         With([](CSettings& s) {
             s.m_strWorkingDir = R"(/home/ann/"web" \ site)";
             // A negative number is stored as its 32 bits, ffffffff, and has to come back as -1.
             s.m_nCurrentDo = -1;
             s.m_bUseExplorer = 1;
             s.m_strCurrentFilter = "*.café";
             s.m_bIncludeSubdirectories = 1;
             // The separator byte 05 makes this value go as hex(1), unlike the other texts of this
             // row.
             s.m_strWorkingDirList = "/srv/\x05/home/ann\x05";
             // An empty list is a value of its own: it is written as "" and must not come back as
             // the default filters.
             s.m_strFilterList = "";
             s.m_bShowReport = 0;
             // The default depends on the platform, so this picks whichever of 0 and 1 is not the
             // default.
             s.m_bKeepLineBreaks = 1 - kDefaultKeepLineBreaks;
             s.m_bIncludeVcs = 1;
             s.m_strWindowPlace = "40 30 1000 700 1";
         }),
         test::SettingsHiveHead() + CrLf({
             R"("WorkingDir"="/home/ann/\"web\" \\ site")",
             R"("CurrentDo"=dword:ffffffff)",
             R"("UseExplorer"=dword:00000001)",
             R"("CurrentFilter"="*.café")",
             R"("IncludeSubdirectories"=dword:00000001)",
             R"("WorkingDirList"=hex(1):2f,73,72,76,2f,05,2f,68,6f,6d,65,2f,61,6e,6e,05,00)",
             R"("FilterList"="")",
             R"("ShowReport"=dword:00000000)",
             kDefaultKeepLineBreaks ? R"("KeepLineBreaks"=dword:00000000)"
                                    : R"("KeepLineBreaks"=dword:00000001)",
             R"("IncludeVersionControl"=dword:00000001)",
             R"("WindowPlacement"="40 30 1000 700 1")",
             "",
         })},
    };
    // The second row saves over the first one's file, so it also shows that existing values are
    // replaced in place and not added again.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(SaveSettings(c.settings), ERROR_SUCCESS);
        EXPECT_EQ(ReadHive(), c.hive);
        EXPECT_EQ(LoadSettings(), c.settings);
    }
    // Only the hive and the lock file are left in the folder.
    EXPECT_THAT(FolderEntries(), ElementsAre(".lock", "HKEY_CURRENT_USER.reg"));
}

TEST_F(SettingsFile, LoadReadsHandWrittenHives) {
    // Loading is stricter than reading a key: a value counts as missing if its type is wrong or
    // its number is not four bytes long, as with hex(4):03. The other values still load, which
    // UseExplorer shows in those rows. A setting stored in the parent key is not picked up either.
    const struct {
        const char* name;
        std::optional<std::string> hive;
        CSettings expected;
    } cases[] = {
        {"no hive file", std::nullopt, CSettings{}},
        {"hive without the key",
         CrLf({"REGEDIT4", "", "[HKEY_CURRENT_USER\\Software\\Tidewright]",
               R"("WorkingDir"="/elsewhere")"}),
         CSettings{}},
        {"only ShowReport = 0", HiveWith({R"("ShowReport"=dword:00000000)"}),
         With([](CSettings& s) { s.m_bShowReport = 0; })},
        {"only KeepLineBreaks = 1", HiveWith({R"("KeepLineBreaks"=dword:00000001)"}),
         With([](CSettings& s) { s.m_bKeepLineBreaks = 1; })},
        // A saved CR LF choice is kept as saved, though the default is each file's own.
        {"only KeepLineBreaks = 0", HiveWith({R"("KeepLineBreaks"=dword:00000000)"}),
         With([](CSettings& s) { s.m_bKeepLineBreaks = 0; })},
        {"only IncludeVersionControl = 1", HiveWith({R"("IncludeVersionControl"=dword:00000001)"}),
         With([](CSettings& s) { s.m_bIncludeVcs = 1; })},
        {"IncludeVersionControl as a text counts as missing",
         HiveWith({R"("IncludeVersionControl"="1")"}), CSettings{}},
        {"texts of 255 bytes come back whole",
         HiveWith({LongText("WorkingDir", 255), LongText("WorkingDirList", 255)}),
         With([](CSettings& s) {
             // With its closing zero this text takes 256 bytes, the most that a folder may have;
             // one byte more and the default is used.
             s.m_strWorkingDir = std::string(255, 'd');
             s.m_strWorkingDirList = std::string(255, 'd');
         })},
        {"folder and filter of 256 bytes or more keep their defaults; histories come whole",
         HiveWith({LongText("WorkingDir", 256), LongText("CurrentFilter", 256),
                   LongText("WorkingDirList", 300), LongText("FilterList", 4000),
                   R"("UseExplorer"=dword:00000001)"}),
         With([](CSettings& s) {
             s.m_bUseExplorer = 1;
             // The histories have no such limit on loading, so a longer one written by hand
             // arrives whole.
             s.m_strWorkingDirList = std::string(300, 'd');
             s.m_strFilterList = std::string(4000, 'd');
         })},
        {"values of another type count as missing",
         HiveWith({R"("WorkingDir"=dword:00000001)", R"("CurrentFilter"=hex:2a,00)",
                   R"("ShowReport"="0")", R"("CurrentDo"=hex(4):03)",
                   R"("IncludeSubdirectories"=hex(4):01,00,00,00,00)",
                   R"("FilterList"=dword:00000005)", R"("UseExplorer"=dword:00000001)"}),
         With([](CSettings& s) { s.m_bUseExplorer = 1; })},
        {"empty histories", HiveWith({R"("WorkingDirList"="")", R"("FilterList"="")"}),
         With([](CSettings& s) { s.m_strFilterList = ""; })},
        {"items holding 0x05",
         HiveWith({R"("WorkingDirList"=hex(1):61,05,62,05,00)", R"("FilterList"=hex(1):05,00)"}),
         With([](CSettings& s) {
             // The literal is split because a hex escape takes in all hex digits that follow:
             // \x05b would be read as one escape.
             s.m_strWorkingDirList = "a\x05" "b\x05";
             s.m_strFilterList = "\x05";
         })},
        {"no kind selected and a check state of 2",
         HiveWith({R"("CurrentDo"=dword:ffffffff)", R"("IncludeSubdirectories"=dword:2)"}),
         With([](CSettings& s) {
             s.m_nCurrentDo = -1;
             // Kept as 2, not reduced to 0 or 1.
             s.m_bIncludeSubdirectories = 2;
         })},
        {"CR line ends, a comment after a value, a value removed again",
         "REGEDIT4\r\r" + kSection + "\r\"WorkingDir\"=\"/cr\" ; the server\r"
         "\"CurrentDo\"=dword:00000002 ; replace\r\"ShowReport\"=dword:0\r\"ShowReport\"=-\r",
         With([](CSettings& s) {
             // ShowReport is absent here because its last line, ending in =-, removes the value
             // set just before it, and the default applies again.
             s.m_strWorkingDir = "/cr";
             s.m_nCurrentDo = 2;
         })},
        {"LF line ends, comments, names in another letter case",
         "REGEDIT4\n\n; kept by hand\n[hkey_current_user\\SOFTWARE\\tidewright\\QuillForge]\n"
         "\"workingdir\"=\"/lf\"\n\"CURRENTFILTER\"=hex(1):2a,2e,\\\n  63,00\n",
         With([](CSettings& s) {
             s.m_strWorkingDir = "/lf";
             // The hex value runs over two lines: 2a,2e, and then 63,00 make *.c with its closing
             // zero.
             s.m_strCurrentFilter = "*.c";
         })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous row's file, so the row without a hive really has none. A failure, as
        // on the first row, does not matter.
        unlink(HivePath().c_str());
        if (c.hive) WriteHive(*c.hive);
        EXPECT_EQ(LoadSettings(), c.expected);
        // A sound hive is never set aside.
        EXPECT_THAT(FolderEntries(), ::testing::Not(::testing::Contains(
                                         ::testing::HasSubstr(".damaged"))));
    }
}

// A history is saved as its newest items that fit 255 bytes, so that a restart brings
// them back in order; the oldest ones, at the end, are dropped.
TEST_F(SettingsFile, HistoriesAreSavedAsTheirNewestItemsThatFit) {
    std::string tenFolders;
    std::vector<std::string> folders;
    for (int i = 0; i < 10; ++i) {
        // Each folder is 54 bytes long, as i has one digit, and takes 55 with its separator. Four
        // need 220 bytes and five would need 275, so four are saved.
        folders.push_back("/home/ann/projects/customer-websites/site-number-" + std::to_string(i) + "/www");
        tenFolders += folders.back() + '\x05';
    }
    // Makes sure that the list is over the limit; otherwise the first row would have nothing to
    // drop.
    ASSERT_GT(tenFolders.size(), 255u);
    // The limit counts the separator that ends each item: 254 + 1 bytes still fit, 255 + 1 do not.
    // An item is dropped whole, so a single one that is too long leaves an empty history.
    const struct {
        const char* name;
        std::string saved;
        std::string loaded;
    } cases[] = {
        {"ten folders of 54 bytes", tenFolders,
         folders[0] + '\x05' + folders[1] + '\x05' + folders[2] + '\x05' + folders[3] + '\x05'},
        {"exactly 255 bytes", std::string(254, 'h') + '\x05', std::string(254, 'h') + '\x05'},
        {"one item of 256 bytes", std::string(255, 'h') + '\x05', ""},
        {"an item holding 0x05 and an empty item", "a\x05" "b\x05\x05", "a\x05" "b\x05\x05"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both histories get the same text, so one row checks the limit for each of them.
        ASSERT_EQ(SaveSettings(With([&](CSettings& s) {
                      s.m_strWorkingDirList = c.saved;
                      s.m_strFilterList = c.saved;
                  })),
                  ERROR_SUCCESS);
        const CSettings loaded = LoadSettings();
        EXPECT_EQ(loaded.m_strWorkingDirList, c.loaded);
        EXPECT_EQ(loaded.m_strFilterList, c.loaded);
    }
    // Uses what the last row left in the file. An item that held the separator itself comes back
    // as two, a and b, and the empty item survives because its own separator follows it.
    std::vector<std::string> items;
    SplitList(kListSeparator, LoadSettings().m_strWorkingDirList, items);
    EXPECT_THAT(items, ElementsAre("a", "b", ""));
}

// CI runs as root, which may write anywhere regardless of mode bits. The store treats
// a folder or hive file whose mode grants write permission to nobody as read-only for
// every process, root included, as the program does for the files it edits.
TEST_F(SettingsFile, HiveThatCannotBeWrittenIsLeftAlone) {
#ifdef _WIN32
    GTEST_SKIP() << "Linux only: folder and file mode bits";
#else
    // Differs from the defaults, so a load that really read the file can be told from one that
    // fell back.
    const CSettings stored = With([](CSettings& s) { s.m_strWorkingDir = "/stored"; });
    // The rows close the folder, close the file, or close the folder around a damaged hive. A hive
    // that cannot be written still loads if it is sound; the damaged one gives the defaults.
    const struct {
        const char* name;
        std::function<void(const std::string& folder, const std::string& hive)> makeReadOnly;
        CSettings loaded;
    } cases[] = {
        {"folder without write bits",
         [](const std::string& folder, const std::string&) { chmod(folder.c_str(), 0555); },
         stored},
        {"hive file without write bits",
         [](const std::string&, const std::string& hive) { chmod(hive.c_str(), 0444); }, stored},
        {"damaged hive in a folder without write bits",
         [](const std::string& folder, const std::string& hive) {
             WriteFile(hive, "REGEDIT4\r\n\r\ndamaged\r\n");
             chmod(folder.c_str(), 0555);
         },
         CSettings{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the previous row's mode first, since the unlink and the save below need a folder
        // that can be written.
        chmod(Folder().c_str(), 0700);
        unlink(HivePath().c_str());
        ASSERT_EQ(SaveSettings(stored), ERROR_SUCCESS);
        c.makeReadOnly(Folder(), HivePath());
        // For root the system itself would allow the write, so the refusal checked below has to
        // come from the store's own look at the mode bits.
        if (geteuid() == 0) {
            EXPECT_EQ(access(Folder().c_str(), W_OK), 0) << "root could write";
        }
        // Taken after the modes are set, so that what follows is compared with the state the store
        // finds.
        const std::string before = ReadHive();
        const auto entries = FolderEntries();

        EXPECT_EQ(LoadSettings(), c.loaded);
        EXPECT_EQ(SaveSettings(With([](CSettings& s) { s.m_strWorkingDir = "/new"; })),
                  ERROR_ACCESS_DENIED);
        EXPECT_EQ(ReadHive(), before);
        // The same names as before: no temporary file was left, and the damaged hive was not set
        // aside under another name.
        EXPECT_EQ(FolderEntries(), entries);
        chmod(HivePath().c_str(), 0600);
    }
    // Entries can be removed only from a folder with write permission, so the bits come back
    // before the temporary folder is cleared.
    chmod(Folder().c_str(), 0700);
#endif
}

}  // namespace
}  // namespace qf
