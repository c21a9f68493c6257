// The two back ends of CRegistryKey, the hive files and the system's own registry,
// give the same status codes and bytes for the same operations.

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "platform/journal_file.h"
#include "platform/system_registry.h"
#include "settings/registry_key.h"
#include "tests/settings/hive_fixture.h"

namespace qf {
namespace {

// The parameter picks the back end: false for the hive files, true for the system's registry. Each
// test body thus runs against both with the same expectations.
class RegistryBackEnds : public test::CHiveFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        CHiveFixture::SetUp();
        // The skip leaves SetUp before the switch and the test body does not run, but TearDown
        // still does; it then looks in the hive files that the fixture's constructor selected.
        if (GetParam() && !SystemRegistryAvailable())
            GTEST_SKIP() << "this system has no registry of its own";
        UseSystemRegistry(GetParam());
    }
    void TearDown() override {
        // The system's registry outlives the test: its key goes.
        CRegistryKey parent;
        // This has to come before the base tear-down and the fixture's destructor, while the
        // tested back end is still selected.
        if (parent.Open(HKEY_CURRENT_USER, "Software\\Tidewright", KEY_ALL_ACCESS) == ERROR_SUCCESS) {
            // Deepest first, because a key that still has subkeys is refused. The statuses are
            // ignored: a test may have deleted some of these keys already or not have made them.
            parent.DeleteSubKey(m_strLeaf + "\\Child\\Grand");
            parent.DeleteSubKey(m_strLeaf + "\\Child");
            parent.DeleteSubKey(m_strLeaf + "\\Gone");
            parent.DeleteSubKey(m_strLeaf);
        }
        CHiveFixture::TearDown();
    }
    // For process 123, Path() gives Software\Tidewright\BackEndTest123 and Path("Gone") adds \Gone
    // to it.
    std::string Path(const std::string& below = "") const {
        return "Software\\Tidewright\\" + m_strLeaf + (below.empty() ? "" : "\\" + below);
    }
    long Create(CRegistryKey& key, const std::string& path, std::uint32_t* disposition = nullptr) {
        return key.Create(HKEY_CURRENT_USER, path, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                          nullptr, disposition);
    }

    // The process number keeps test runs going on at the same time apart, since they would share
    // the system's registry.
    const std::string m_strLeaf = "BackEndTest" + std::to_string(CurrentProcessId());
};

TEST_P(RegistryBackEnds, KeysGiveTheSameStatusCodes) {
    CRegistryKey key;
    // Also shows that no key was left behind by an earlier run; otherwise the disposition checked
    // below would not be a new key.
    EXPECT_EQ(key.Open(HKEY_CURRENT_USER, Path(), KEY_READ), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(key.IsOpen());
    std::uint32_t disposition = 0;
    ASSERT_EQ(Create(key, Path(), &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    // The same object is used while it still holds a key; Create replaces that key and reports
    // that it existed.
    ASSERT_EQ(Create(key, Path(), &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);

    CRegistryKey child;
    ASSERT_EQ(Create(child, Path("Child\\Grand")), ERROR_SUCCESS);
    EXPECT_EQ(child.Close(), ERROR_SUCCESS);
    // The first Close empties the object, so a second one has no handle to give back.
    EXPECT_EQ(child.Close(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(key.DeleteSubKey(""), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(key.DeleteSubKey("Child"), ERROR_ACCESS_DENIED);  // it has a subkey
    // Child can go only after Grand, its single subkey, is gone.
    EXPECT_EQ(key.DeleteSubKey("Child\\Grand"), ERROR_SUCCESS);
    EXPECT_EQ(key.DeleteSubKey("child"), ERROR_SUCCESS);  // names ignore letter case
    EXPECT_EQ(key.DeleteSubKey("Child"), ERROR_FILE_NOT_FOUND);

    CRegistryKey reader;
    ASSERT_EQ(reader.Open(HKEY_CURRENT_USER, Path(), KEY_READ), ERROR_SUCCESS);
    // The key was opened with KEY_READ, so the write is refused although the same process may
    // write through the other object.
    EXPECT_EQ(reader.WriteNumber(1, "Number"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(reader.Close(), ERROR_SUCCESS);

    CRegistryKey doomed;
    ASSERT_EQ(Create(doomed, Path("Gone")), ERROR_SUCCESS);
    ASSERT_EQ(key.DeleteSubKey("Gone"), ERROR_SUCCESS);
    std::uint32_t number = 0;
    // The open object outlives its key. It reports the deletion itself, not a missing value, so
    // callers can tell the two apart.
    EXPECT_EQ(doomed.ReadNumber(number, "Number"), ERROR_KEY_DELETED);
    EXPECT_EQ(key.Close(), ERROR_SUCCESS);
}

TEST_P(RegistryBackEnds, ValuesComeBackByteForByte) {
    CRegistryKey key;
    ASSERT_EQ(Create(key, Path()), ERROR_SUCCESS);
    ASSERT_EQ(key.WriteNumber(0x12345678u, "Number"), ERROR_SUCCESS);
    ASSERT_EQ(key.WriteText("*.htm; *.html", "Filter"), ERROR_SUCCESS);
    ASSERT_EQ(key.WriteText("", "Empty"), ERROR_SUCCESS);

    std::uint32_t number = 0;
    EXPECT_EQ(key.ReadNumber(number, "NUMBER"), ERROR_SUCCESS);
    EXPECT_EQ(number, 0x12345678u);
    std::string text = "left over";
    // The capacity counts the closing zero: 13 characters and one zero fit 14 exactly.
    EXPECT_EQ(key.ReadText(text, "Filter", 14), ERROR_SUCCESS);
    EXPECT_EQ(text, "*.htm; *.html");
    EXPECT_EQ(key.ReadText(text, "Filter", 13), ERROR_MORE_DATA);  // no room for the zero
    EXPECT_EQ(text, "");
    // An empty text still needs one byte, for its zero.
    EXPECT_EQ(key.ReadText(text, "Empty", 1), ERROR_SUCCESS);
    EXPECT_EQ(text, "");
    // A missing value is told apart from an empty one by the status, as the text is empty after
    // both.
    EXPECT_EQ(key.ReadText(text, "Missing", 10), ERROR_FILE_NOT_FOUND);
    // A folder named in Greek, CJK and an emoji comes back as it was saved, on either
    // system (the Windows registry holds UTF-16).
    const std::string folder = "C:\\Users\\\xCE\x95\xCE\xBB\xCE\xAD\xCE\xBD\xCE\xB7\\\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80";
    ASSERT_EQ(key.WriteText(folder, "WorkingDir"), ERROR_SUCCESS);
    EXPECT_EQ(key.ReadText(text, "WorkingDir", 256), ERROR_SUCCESS);
    EXPECT_EQ(text, folder);

    std::uint32_t type = 0;
    std::size_t size = 0;
    EXPECT_EQ(key.QueryValue("Number", type, size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(key.QueryValue("Filter", type, size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    // The stored size counts the closing zero too: 13 + 1.
    EXPECT_EQ(size, 14u);
    unsigned char bytes[4] = {};
    EXPECT_EQ(key.ReadBytes(bytes, "Number"), ERROR_SUCCESS);
    // Numbers are stored low byte first, so 0x12345678 reads back as 78 56 34 12.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 4), "\x78\x56\x34\x12");
    EXPECT_EQ(key.Close(), ERROR_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(BackEnd, RegistryBackEnds, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // The name ends the test's full name, so a failure shows which back
                             // end gave it.
                             return info.param ? "SystemRegistry" : "HiveFiles";
                         });

}  // namespace
}  // namespace qf
