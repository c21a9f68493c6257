// Hives with lines that cannot be read, hives too deep or too large, a store that only
// reads, and a lock held by another process: no value that can be read is lost, the
// hive as found is kept, and the user is told once.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/lock_file.h"
#include "platform/registry_file.h"
#include "platform/registry_types.h"
#include "registry/registry_store.h"
#include "registry/registry_text.h"
#include "tests/settings/hive_fixture.h"

namespace qf {
namespace {

using ::testing::ElementsAre;
using test::CrLf;
using test::ReadFile;
using test::WriteFile;

const std::string kSection = "[HKEY_CURRENT_USER\\Software\\Tidewright\\Quillforge]";

// The values every fixture keeps around its bad line: one before it, one after.
const std::string kBefore = R"("WorkingDir"="/keep")";
const std::string kAfter = R"("ShowReport"=dword:00000000)";

CSettings Kept() {
    CSettings settings;
    settings.m_strWorkingDir = "/keep";
    settings.m_bShowReport = 0;
    return settings;
}

std::string DeepSection(std::size_t levels) {
    std::string section = "[HKEY_CURRENT_USER";
    for (std::size_t i = 0; i < levels; ++i) section += "\\k";
    return section + "]";
}

using HiveDamage = test::CHiveFixture;

TEST_F(HiveDamage, UnreadableLinesAreSkippedAndEveryOtherValueKept) {
    const struct {
        const char* name;
        std::string hive;
    } cases[] = {
        {"truncated quote", CrLf({"REGEDIT4", "", kSection, kBefore, R"("CurrentFilter"="*.x)", kAfter})},
        {"junk after a text", CrLf({"REGEDIT4", "", kSection, kBefore, R"("CurrentFilter"="*.x" y)", kAfter})},
        {"truncated hex list at the end",
         CrLf({"REGEDIT4", "", kSection, kBefore, kAfter, R"("FilterList"=hex(1):2a,2e,\)"})},
        {"bad hex byte", CrLf({"REGEDIT4", "", kSection, kBefore, R"("FilterList"=hex(1):2a,0g,00)", kAfter})},
        {"dword of nine digits", CrLf({"REGEDIT4", "", kSection, kBefore, R"("CurrentDo"=dword:000000001)", kAfter})},
        {"unquoted name", CrLf({"REGEDIT4", "", kSection, kBefore, R"(CurrentDo=dword:1)", kAfter})},
        {"a header of another version",
         CrLf({"Windows Registry Editor Version 5.00", "", kSection, kBefore, kAfter})},
        {"value outside a section", CrLf({"REGEDIT4", R"("CurrentDo"=dword:1)", kSection, kBefore, kAfter})},
        {"section of another root, with its values",
         CrLf({"REGEDIT4", kSection, kBefore, "[HKEY_LOCAL_MACHINE\\Software]", R"("CurrentDo"=dword:1)",
               kSection, kAfter})},
        {"a key deletion", CrLf({"REGEDIT4", "[-HKEY_CURRENT_USER\\Software\\Old]", kSection, kBefore, kAfter})},
        {"an empty key name", CrLf({"REGEDIT4", "[HKEY_CURRENT_USER\\Software\\\\X]", kSection, kBefore, kAfter})},
        {"a key nested beyond the depth limit, with its values",
         CrLf({"REGEDIT4", DeepSection(kMostKeyDepth + 1), R"("v"="lost")", kSection, kBefore, kAfter})},
        {"a key path 500,000 levels deep (1 MB)",
         CrLf({"REGEDIT4", kSection, kBefore, DeepSection(500000), kSection, kAfter})},
        {"CR line ends around a bad line",
         "REGEDIT4\r\r" + kSection + "\r" + kBefore + "\r\"CurrentDo\"=dword:xyz\r" + kAfter + "\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        unlink((HivePath() + ".damaged").c_str());
        WriteHive(c.hive);

        EXPECT_EQ(LoadSettings(), Kept());
        EXPECT_THAT(TakeSettingsNotices(),
                    ElementsAre(HivePath() + ": unreadable lines skipped (copy in " + HivePath() +
                                ".damaged)"));
        EXPECT_EQ(ReadFile(HivePath() + ".damaged"), c.hive);
        EXPECT_EQ(ReadHive(), c.hive) << "the hive stays until the next save";

        // Loading again in the same process neither copies nor tells again.
        EXPECT_EQ(LoadSettings(), Kept());
        EXPECT_THAT(TakeSettingsNotices(), ElementsAre());

        // The next save writes it back without the bad lines; the copy stays.
        ASSERT_EQ(SaveSettings(LoadSettings()), ERROR_SUCCESS);
        const std::string saved = ReadHive();
        CHiveKey root("HKEY_CURRENT_USER");
        EXPECT_EQ(ParseHive(saved, root), 0u);
        EXPECT_EQ(std::count(saved.begin(), saved.end(), '['), 3) << "only the settings key's sections";
        EXPECT_EQ(LoadSettings(), Kept());
        EXPECT_THAT(TakeSettingsNotices(), ElementsAre());
        EXPECT_THAT(FolderEntries(),
                    ElementsAre(".lock", "HKEY_CURRENT_USER.reg", "HKEY_CURRENT_USER.reg.damaged"));
        EXPECT_EQ(ReadFile(HivePath() + ".damaged"), c.hive);
    }
}

TEST_F(HiveDamage, CopiesNeverReplaceAnOlderFileAndAreUsedAgain) {
    const std::string first = CrLf({"REGEDIT4", kSection, kBefore, "first bad line"});
    const std::string second = CrLf({"REGEDIT4", kSection, kBefore, "second bad line"});
    WriteHive(first);
    WriteFile(HivePath() + ".damaged", "someone else's file");
    LoadSettings();
    EXPECT_THAT(TakeSettingsNotices(), ElementsAre(HivePath() + ": unreadable lines skipped (copy in " +
                                                   HivePath() + ".damaged.2)"));
    // A damaged hive whose copy another process already made: that copy is named.
    WriteFile(HivePath() + ".damaged.3", second);
    WriteHive(second);
    LoadSettings();
    EXPECT_THAT(TakeSettingsNotices(), ElementsAre(HivePath() + ": unreadable lines skipped (copy in " +
                                                   HivePath() + ".damaged.3)"));

    EXPECT_EQ(ReadFile(HivePath() + ".damaged"), "someone else's file");
    EXPECT_EQ(ReadFile(HivePath() + ".damaged.2"), first);
    EXPECT_THAT(FolderEntries(), ElementsAre("HKEY_CURRENT_USER.reg", "HKEY_CURRENT_USER.reg.damaged",
                                             "HKEY_CURRENT_USER.reg.damaged.2",
                                             "HKEY_CURRENT_USER.reg.damaged.3"));
}

TEST_F(HiveDamage, HiveTooLargeIsMovedAsideUnread) {
    std::string huge = CrLf({"REGEDIT4", kSection, kBefore});
    huge.resize(kMostHiveBytes + 1, ';');
    WriteHive(huge);

    EXPECT_EQ(LoadSettings(), CSettings{});
    EXPECT_THAT(TakeSettingsNotices(),
                ElementsAre(HivePath() + ": larger than 64 MiB, not read (moved to " + HivePath() +
                            ".damaged)"));
    EXPECT_EQ(ReadFile(HivePath() + ".damaged"), huge);
    ASSERT_EQ(SaveSettings(Kept()), ERROR_SUCCESS);
    EXPECT_EQ(LoadSettings(), Kept());
}

// A store set to read only (a dry run of the batch tool) changes nothing in the
// folder: no copy, no rename, no lock file, no save; the user still hears of the damage.
TEST_F(HiveDamage, ReadOnlyStoreLeavesTheFolderAsItIs) {
    const std::string damaged = CrLf({"REGEDIT4", kSection, kBefore, "bad line", kAfter});
    std::string huge = CrLf({"REGEDIT4"});
    huge.resize(kMostHiveBytes + 1, ';');
    const struct {
        const char* name;
        std::string hive;
        CSettings loaded;
        std::string notice;
    } cases[] = {
        {"damaged", damaged, Kept(), ": unreadable lines skipped (no copy made: the settings are only read)"},
        {"too large", huge, CSettings{}, ": larger than 64 MiB, not read"},
    };
    CRegistryStore::Instance().SetReadOnly(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteHive(c.hive);
        EXPECT_THAT(FolderEntries(), ElementsAre("HKEY_CURRENT_USER.reg"));

        EXPECT_EQ(LoadSettings(), c.loaded);
        EXPECT_THAT(TakeSettingsNotices(), ElementsAre(HivePath() + c.notice));
        EXPECT_EQ(SaveSettings(Kept()), ERROR_ACCESS_DENIED);
        EXPECT_EQ(ReadHive(), c.hive);
        EXPECT_THAT(FolderEntries(), ElementsAre("HKEY_CURRENT_USER.reg"));
    }
}

// Another process holding the lock past the wait: saving gives up with its own status
// and text, and the stored hive is as it was.
TEST_F(HiveDamage, SavingGivesUpWhenTheLockIsHeldTooLong) {
    ASSERT_EQ(SaveSettings(Kept()), ERROR_SUCCESS);
    const std::string before = ReadHive();
    CLockFile holder;
    ASSERT_TRUE(holder.Open(Folder() + ".lock"));
    ASSERT_EQ(holder.TryLock(), CLockFile::Try::Locked);
    CRegistryStore::Instance().SetLockWait(std::chrono::milliseconds(200));

    const long status = SaveSettings(CSettings{});
    holder.Release();
    EXPECT_EQ(status, ERROR_TIMEOUT);
    EXPECT_EQ(SettingsSaveErrorText(status),
              HivePath() + ": settings not saved: another process held the settings lock for more "
                           "than 200 ms");
    EXPECT_EQ(ReadHive(), before);
    EXPECT_EQ(SettingsSaveErrorText(ERROR_ACCESS_DENIED), "");
    EXPECT_EQ(SaveSettings(CSettings{}), ERROR_SUCCESS);
}

// Every level of a deep tree is freed and written without recursion, and a million
// values in one key load by hash (the time is in the benchmark).
TEST_F(HiveDamage, DeepTreesAndManyValuesAreHandled) {
    std::string hive = "REGEDIT4\r\n";
    std::string section = "[HKEY_CURRENT_USER";
    for (std::size_t level = 0; level < kMostKeyDepth; ++level) {
        section += "\\k";
        hive += section + "]\r\n";
    }
    hive += kSection + "\r\n";
    for (int i = 0; i < 1000000; ++i) hive += "\"v" + std::to_string(i) + "\"=dword:00000001\r\n";
    hive += kBefore + "\r\n\"v17\"=dword:00000002\r\n";
    WriteHive(hive);

    CSettings expected;
    expected.m_strWorkingDir = "/keep";
    EXPECT_EQ(LoadSettings(), expected);
    EXPECT_THAT(TakeSettingsNotices(), ElementsAre());
    CHiveKey root("HKEY_CURRENT_USER");
    ASSERT_EQ(ParseHive(hive, root), 0u);
    const CRegistryValue* v17 =
        root.Find({"Software", "Tidewright", "Quillforge"})->FindValue("V17");
    ASSERT_NE(v17, nullptr);
    EXPECT_EQ(v17->m_strData, std::string("\x02\0\0\0", 4));
    const std::string formatted = FormatHive(root);
    CHiveKey again("HKEY_CURRENT_USER");
    EXPECT_EQ(ParseHive(formatted, again), 0u);
    EXPECT_EQ(FormatHive(again), formatted);
}

}  // namespace
}  // namespace qf
