/*
 * Checks how a registry hive file is replaced and how damaged content is kept beside it. Replacing
 * reports one of two statuses, whatever the system's own error was. Damaged copies take numbered
 * names, so an earlier copy with other bytes survives.
 */
#include "platform/registry_file.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/path_info.h"
#include "platform/registry_types.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

TEST(RegistryFile, ReplacingGivesTheSameStatusOnEverySystem) {
    test::CTempFolder temp;
    const struct {
        const char* name;
        std::string path;
        long expected;
    } cases[] = {
        {"a new file", temp / "new.reg", ERROR_SUCCESS},
        {"an existing file", temp / "old.reg", ERROR_SUCCESS},
        {"a folder in the way", temp / "folder", ERROR_WRITE_FAULT},
        {"a missing folder", temp / "missing/x.reg", ERROR_WRITE_FAULT},
    };
    // The table above holds paths alone; what they meet on disk is made here, before the loop.
    test::WriteFile(temp / "old.reg", "former");
    test::MakeFolder(temp / "folder");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReplaceHiveFile(c.path, "REGEDIT4\r\n"), c.expected);
        if (c.expected == ERROR_SUCCESS) {
            EXPECT_EQ(test::ReadFile(c.path), "REGEDIT4\r\n");
        }
    }
    // The failed replacement must leave the folder in its place.
    EXPECT_TRUE(IsFolderPath(temp / "folder"));
}

TEST(RegistryFile, DamagedCopiesNeverReplaceAnotherAndAreUsedAgain) {
    test::CTempFolder temp;
    const std::string hive = temp / "HKEY_CURRENT_USER.reg";
    int error = 0;
    EXPECT_EQ(KeepDamagedCopy(hive, "first", error), hive + ".damaged");
    EXPECT_EQ(KeepDamagedCopy(hive, "first", error), hive + ".damaged");  // the same bytes
    EXPECT_EQ(KeepDamagedCopy(hive, "second", error), hive + ".damaged.2");
    EXPECT_EQ(test::ReadFile(hive + ".damaged"), "first");
    EXPECT_EQ(test::ReadFile(hive + ".damaged.2"), "second");

    test::WriteFile(hive, "too large");
    // Unlike KeepDamagedCopy, which is given the bytes, this moves the hive file itself: the first
    // two names are taken, so it becomes ".damaged.3" and nothing remains at the old path.
    EXPECT_EQ(SetHiveAside(hive, error), hive + ".damaged.3");
    EXPECT_EQ(test::ReadFile(hive + ".damaged.3"), "too large");
    EXPECT_FALSE(IsFolderPath(hive));
    CPathInfo info;
    EXPECT_FALSE(LookAtPath(hive, info, error));
}

}  // namespace
}  // namespace qf
