#pragma once
// A fixture whose configuration folder is a temporary one, with helpers to write and
// read the HKEY_CURRENT_USER hive file there.

#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "settings/settings.h"
#include "tests/support/temp_folder.h"

namespace qf {

void PrintTo(const CSettings& settings, std::ostream* out);

namespace test {

// The lines joined, each ended by CR LF, as the hive file is written.
std::string CrLf(std::initializer_list<std::string_view> lines);

// What saving the settings into an empty hive writes before the values: the header
// and the sections of the settings key and the keys above it.
const std::string& SettingsHiveHead();
// The value lines that saving the defaults writes, byte for byte.
const std::string& DefaultSettingsValues();

class CHiveFixture : public ::testing::Test {
protected:
    // Keys live in the hive files, also where the system has a registry of its own.
    CHiveFixture();
    ~CHiveFixture() override;
    // The store starts with no notice pending, writable, with its usual lock wait.
    void SetUp() override;
    void TearDown() override;

    // The store's folder and the hive files in it.
    std::string Folder() const { return m_userFolders.ConfigHome() + "/quillforge/"; }
    std::string HivePath() const { return Folder() + "HKEY_CURRENT_USER.reg"; }
    void WriteHive(std::string_view text) const;
    std::string ReadHive() const { return ReadFile(HivePath()); }
    // The names in the store's folder, sorted.
    std::vector<std::string> FolderEntries() const;

private:
    CScopedUserFolders m_userFolders;
};

}  // namespace test
}  // namespace qf
