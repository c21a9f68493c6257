/*
 * Checks the registry key class on hive files: its status codes, the bytes it reads, and the file
 * text that its changes leave. Tables of cases open a key, run one operation, close the key and
 * compare the whole file with the starting text. Changes stay in memory until the last key that
 * may change the hive is closed, so the tests close their keys before they look for the new text.
 * The last tests start without a hive and build their own tree of keys, then check order, spelling
 * and how bytes are encoded.
 */
#include "settings/registry_key.h"

#include <cstring>
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "registry/registry_hive.h"
#include "tests/settings/hive_fixture.h"

namespace qf {
namespace {

using ::testing::HasSubstr;
using test::CrLf;

// Views a literal, so kKey.data() ends in a zero and can serve as the plain C string that the
// operation table needs.
constexpr std::string_view kKey = "Software\\Tidewright\\Quillforge";

// Written just as the store itself writes a hive, so that an untouched file and a rewritten one
// can both be compared with it. The values cover the edge cases of reading: five bytes are too
// many for a number, Short is a number of two bytes, and Inner has a zero inside its text.
const std::string kBaseHive = test::SettingsHiveHead() + CrLf({
    R"("Text"="abc")",
    R"("Number"=dword:0000002a)",
    R"("Five"=hex:01,02,03,04,05)",
    R"("Short"=hex(4):34,12)",
    R"("Inner"=hex(1):61,00,62,00)",
    "",
    "[HKEY_CURRENT_USER\\Software\\Tidewright\\Quillforge\\Child]",
    "",
});

// Fills in the arguments that the tests do not vary and asks for full access, so that the new key
// can be written and can delete subkeys.
long CreateKey(CRegistryKey& key, RegistryRoot root, std::string_view path,
               std::uint32_t* disposition = nullptr, std::uint32_t options = REG_OPTION_NON_VOLATILE) {
    return key.Create(root, path, nullptr, options, KEY_ALL_ACCESS, nullptr, disposition);
}

class RegistryKeyTest : public test::CHiveFixture {
protected:
    // The hive has to be on disk before a test opens its first key.
    void SetUp() override { WriteHive(kBaseHive); }
};

TEST_F(RegistryKeyTest, OpenAndCreateStatusCodes) {
    const RegistryRoot unknownRoot = static_cast<RegistryRoot>(7);
    std::string tooDeep = "k";
    // The text starts with one name and gains kMostKeyDepth more, which is one level too many.
    // With a limit of 3 it would be k\k\k\k.
    for (std::size_t level = 1; level <= kMostKeyDepth; ++level) tooDeep += "\\k";
    // A malformed path is told apart from a missing key: a leading, doubled or trailing backslash
    // gives ERROR_BAD_PATHNAME. A name with a line feed has a well-formed path but is refused on
    // creation as an invalid parameter. The options count for the creating rows alone; opening
    // ignores that column.
    const struct {
        const char* name;
        RegistryRoot root;
        std::string_view path;
        bool create;
        std::uint32_t options;
        long expected;
    } cases[] = {
        {"existing key", HKEY_CURRENT_USER, kKey, false, 0, ERROR_SUCCESS},
        {"another letter case", HKEY_CURRENT_USER, "SOFTWARE\\tidewright", false, 0, ERROR_SUCCESS},
        {"the root itself", HKEY_CURRENT_USER, "", false, 0, ERROR_SUCCESS},
        {"missing key", HKEY_CURRENT_USER, "Software\\Nothing", false, 0, ERROR_FILE_NOT_FOUND},
        {"key of the other hive", HKEY_CLASSES_ROOT, kKey, false, 0, ERROR_FILE_NOT_FOUND},
        {"leading backslash", HKEY_CURRENT_USER, "\\Software", false, 0, ERROR_BAD_PATHNAME},
        {"doubled backslash", HKEY_CURRENT_USER, "Software\\\\Tidewright", false, 0, ERROR_BAD_PATHNAME},
        {"trailing backslash", HKEY_CURRENT_USER, "Software\\", true, 0, ERROR_BAD_PATHNAME},
        {"unknown root", unknownRoot, kKey, false, 0, ERROR_INVALID_HANDLE},
        {"create under an unknown root", unknownRoot, kKey, true, 0, ERROR_INVALID_HANDLE},
        {"create a volatile key", HKEY_CURRENT_USER, "Volatile", true, 1, ERROR_INVALID_PARAMETER},
        {"create a name holding LF", HKEY_CURRENT_USER, "Soft\nware", true, 0, ERROR_INVALID_PARAMETER},
        {"create a key deeper than a hive holds", HKEY_CURRENT_USER, tooDeep, true, 0,
         ERROR_INVALID_PARAMETER},
        {"create an existing key", HKEY_CURRENT_USER, kKey, true, 0, ERROR_SUCCESS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CRegistryKey key;
        // Both ways ask for full access, so a difference in status comes from the root, the path
        // or the options.
        const long status = c.create ? CreateKey(key, c.root, c.path, nullptr, c.options)
                                     : key.Open(c.root, c.path, KEY_ALL_ACCESS);
        EXPECT_EQ(status, c.expected);
        // A failed call leaves the object without a key, and Close then confirms it with
        // ERROR_INVALID_HANDLE.
        EXPECT_EQ(key.IsOpen(), status == ERROR_SUCCESS);
        EXPECT_EQ(key.Close(), status == ERROR_SUCCESS ? ERROR_SUCCESS : ERROR_INVALID_HANDLE);
        // Holds for the successful rows as well: opening a key, or creating one that exists,
        // changes no byte of the file.
        EXPECT_EQ(ReadHive(), kBaseHive);
    }
}

TEST_F(RegistryKeyTest, OperationStatusCodes) {
    std::uint32_t number = 0;
    std::string text;
    // Larger than the five bytes of the value, so that the row with capacity -1 tests the capacity
    // and not the array.
    char bytes[8];
    // The two reads treat a negative capacity differently: ReadBytes reports ERROR_MORE_DATA for
    // -1, while ReadText reports an invalid parameter for -2. In the row that reads after Close, a
    // failing Close yields -1, which no row expects, so it cannot pass for the status of the read.
    const struct {
        const char* name;
        const char* path;  // the key opened first; null for none
        std::uint32_t access;
        std::function<long(CRegistryKey&)> run;
        long expected;
    } cases[] = {
        {"Close with no key open", nullptr, 0, [](CRegistryKey& k) { return k.Close(); },
         ERROR_INVALID_HANDLE},
        {"Read with no key open", nullptr, 0,
         [&](CRegistryKey& k) { return k.ReadNumber(number, "Number"); }, ERROR_INVALID_HANDLE},
        {"Write with no key open", nullptr, 0, [](CRegistryKey& k) { return k.WriteText("x", "Text"); },
         ERROR_INVALID_HANDLE},
        {"Delete with no key open", nullptr, 0, [](CRegistryKey& k) { return k.DeleteSubKey("Child"); },
         ERROR_INVALID_HANDLE},
        {"Read after Close", "Software", KEY_READ,
         [&](CRegistryKey& k) { return k.Close() ? -1 : k.ReadNumber(number, "Number"); },
         ERROR_INVALID_HANDLE},
        {"ReadNumber of a missing value", kKey.data(), KEY_READ,
         [&](CRegistryKey& k) { return k.ReadNumber(number, "Missing"); }, ERROR_FILE_NOT_FOUND},
        {"ReadBytes of 5 bytes with capacity -1", kKey.data(), KEY_READ,
         [&](CRegistryKey& k) { return k.ReadBytes(bytes, "Five", -1); }, ERROR_MORE_DATA},
        {"ReadBytes of 5 bytes with capacity 5", kKey.data(), KEY_READ,
         [&](CRegistryKey& k) { return k.ReadBytes(bytes, "five", 5); }, ERROR_SUCCESS},
        {"ReadText with a negative capacity", kKey.data(), KEY_READ,
         [&](CRegistryKey& k) { return k.ReadText(text, "Text", -2); }, ERROR_INVALID_PARAMETER},
        {"Write through a key opened for reading", kKey.data(), KEY_READ,
         [](CRegistryKey& k) { return k.WriteNumber(1, "Number"); }, ERROR_ACCESS_DENIED},
        {"Read through a key opened for writing only", kKey.data(), KEY_WRITE,
         [&](CRegistryKey& k) { return k.ReadNumber(number, "Number"); }, ERROR_ACCESS_DENIED},
        {"Delete through a key opened for reading", kKey.data(), KEY_READ,
         [](CRegistryKey& k) { return k.DeleteSubKey("Child"); }, ERROR_ACCESS_DENIED},
        {"Write a value name holding CR", kKey.data(), KEY_ALL_ACCESS,
         [](CRegistryKey& k) { return k.WriteText("x", "a\rb"); }, ERROR_INVALID_PARAMETER},
        {"Delete a key that has subkeys", "Software", KEY_ALL_ACCESS,
         [](CRegistryKey& k) { return k.DeleteSubKey("Tidewright"); }, ERROR_ACCESS_DENIED},
        {"Delete a missing key", kKey.data(), KEY_ALL_ACCESS,
         [](CRegistryKey& k) { return k.DeleteSubKey("Nothing"); }, ERROR_FILE_NOT_FOUND},
        {"Delete the empty name", kKey.data(), KEY_ALL_ACCESS,
         [](CRegistryKey& k) { return k.DeleteSubKey(""); }, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CRegistryKey key;
        // A null path leaves the object as constructed, which is the state that the rows with no
        // key open need.
        if (c.path) {
            ASSERT_EQ(key.Open(HKEY_CURRENT_USER, c.path, c.access), ERROR_SUCCESS);
        }
        EXPECT_EQ(c.run(key), c.expected);
        // The status is not checked, because several rows have no key open at this point.
        key.Close();
        // Compared after Close, since a change made by mistake would not reach the file before it.
        EXPECT_EQ(ReadHive(), kBaseHive);
    }
}

TEST_F(RegistryKeyTest, KeyDeletedThroughAnotherReportsItself) {
    // Two objects on one hive: what one deletes, the other has to notice at once, before anything
    // is written to the file.
    CRegistryKey child, parent;
    ASSERT_EQ(child.Open(HKEY_CURRENT_USER, std::string(kKey) + "\\Child", KEY_ALL_ACCESS),
              ERROR_SUCCESS);
    ASSERT_EQ(parent.Open(HKEY_CURRENT_USER, kKey, KEY_ALL_ACCESS), ERROR_SUCCESS);
    // The name differs in letter case from the stored one and still finds the key.
    EXPECT_EQ(parent.DeleteSubKey("CHILD"), ERROR_SUCCESS);
    EXPECT_EQ(child.WriteText("x", "Text"), ERROR_KEY_DELETED);
    std::uint32_t number = 0;
    EXPECT_EQ(child.ReadNumber(number, "Number"), ERROR_KEY_DELETED);
    // Closing succeeds although the key is gone, because the object still held it open.
    EXPECT_EQ(child.Close(), ERROR_SUCCESS);
    // The change lands when the last key that may change the hive is closed.
    EXPECT_EQ(ReadHive(), kBaseHive);
    EXPECT_EQ(parent.Close(), ERROR_SUCCESS);
    // The expected text is the start of the old file up to the child's section. The blank line
    // before that section stays and ends the new file, as a blank line ended the old one.
    EXPECT_EQ(ReadHive(), kBaseHive.substr(0, kBaseHive.find("[HKEY_CURRENT_USER\\Software\\"
                                                            "Tidewright\\Quillforge\\Child]")));
}

TEST_F(RegistryKeyTest, ReadsGiveTheStoredBytesWhateverTheirType) {
    CRegistryKey key;
    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, kKey, KEY_READ), ERROR_SUCCESS);

    // A pattern with four different bytes shows which of them a read replaces.
    std::uint32_t number = 0xAABBCCDD;
    EXPECT_EQ(key.ReadNumber(number, "Number"), ERROR_SUCCESS);
    EXPECT_EQ(number, 42u);
    // A shorter value lands over the low bytes of the caller's number.
    number = 0xAABBCCDD;
    EXPECT_EQ(key.ReadNumber(number, "Short"), ERROR_SUCCESS);
    // Short holds 34 12. Laid over the low bytes DD CC of the number, with BB AA left alone, that
    // gives 0xAABB1234. A caller therefore has to set the number first if the value may be
    // shorter.
    EXPECT_EQ(number, 0xAABB1234u);
    // Too large: the destination is untouched.
    char bytes[5] = {'z', 'z', 'z', 'z', 'z'};
    EXPECT_EQ(key.ReadBytes(bytes, "Five", 4), ERROR_MORE_DATA);
    EXPECT_EQ(std::string(bytes, 5), "zzzzz");
    EXPECT_EQ(key.ReadBytes(bytes, "Five", 5), ERROR_SUCCESS);
    EXPECT_EQ(std::string(bytes, 5), std::string("\x01\x02\x03\x04\x05", 5));

    // The type is not looked at: bytes of a number are read as text too, up to their first zero.
    // The capacity is compared with the stored size, zero included, so abc needs 4.
    const struct {
        const char* name;
        long capacity;
        long status;
        std::string text;
    } texts[] = {
        {"Text", 4, ERROR_SUCCESS, "abc"},  // exactly the text and its zero
        {"Text", 3, ERROR_MORE_DATA, ""},
        {"Inner", 256, ERROR_SUCCESS, "a"},  // up to the first zero
        {"Number", 256, ERROR_SUCCESS, "*"},  // 2a 00 00 00
        {"Missing", 256, ERROR_FILE_NOT_FOUND, ""},
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(std::string(t.name) + " " + std::to_string(t.capacity));
        // Stale text, to show that a failed ReadText empties its destination, whereas ReadBytes
        // leaves the caller's buffer as it was.
        std::string text = "left over";
        EXPECT_EQ(key.ReadText(text, t.name, t.capacity), t.status);
        EXPECT_EQ(text, t.text);
    }
    EXPECT_EQ(key.Close(), ERROR_SUCCESS);
}

using RegistryHierarchy = test::CHiveFixture;

TEST_F(RegistryHierarchy, CreateMakesEveryKeyAboveAndNamesKeepTheirSpelling) {
    CRegistryKey key;
    std::uint32_t disposition = 0;
    // One call makes three keys, and the disposition speaks of the last of them.
    ASSERT_EQ(CreateKey(key, HKEY_CURRENT_USER, "Alpha\\Beta\\Gamma", &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    EXPECT_EQ(key.WriteText("x", "Name"), ERROR_SUCCESS);
    // Replaces the value written just before, as value names ignore letter case. The file keeps
    // the first spelling with the new data: "Name"="y".
    EXPECT_EQ(key.WriteText("y", "NAME"), ERROR_SUCCESS);
    // The object moves from Gamma to Beta. It gives up the earlier key in doing so, and this is
    // why the single Close further down is enough to get the hive written.
    ASSERT_EQ(CreateKey(key, HKEY_CURRENT_USER, "ALPHA\\beta", &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    ASSERT_EQ(CreateKey(key, HKEY_CURRENT_USER, "alpha\\Aardvark", &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    // The empty name is the key's default value, which the file shows as @.
    EXPECT_EQ(key.WriteText("open", ""), ERROR_SUCCESS);
    ASSERT_EQ(key.Close(), ERROR_SUCCESS);

    // Aardvark was created last but comes before Beta, as sections are sorted. The paths spelled
    // ALPHA and alpha added no second Alpha key.
    EXPECT_EQ(ReadHive(), CrLf({
                              "REGEDIT4",
                              "",
                              "[HKEY_CURRENT_USER\\Alpha]",
                              "",
                              "[HKEY_CURRENT_USER\\Alpha\\Aardvark]",
                              R"(@="open")",
                              "",
                              "[HKEY_CURRENT_USER\\Alpha\\Beta]",
                              "",
                              "[HKEY_CURRENT_USER\\Alpha\\Beta\\Gamma]",
                              R"("Name"="y")",
                              "",
                          }));
    // Keys without values last as long as the others.
    EXPECT_EQ(key.Open(HKEY_CURRENT_USER, "Alpha\\Beta", KEY_READ), ERROR_SUCCESS);
}

TEST_F(RegistryHierarchy, DeleteSubKeyRefusesKeysWithSubkeys) {
    CRegistryKey key;
    ASSERT_EQ(CreateKey(key, HKEY_CURRENT_USER, "Alpha\\Beta\\Gamma"), ERROR_SUCCESS);
    ASSERT_EQ(CreateKey(key, HKEY_CURRENT_USER, "Alpha\\Delta"), ERROR_SUCCESS);
    // Moves the object up to Alpha, because DeleteSubKey takes paths relative to the open key.
    ASSERT_EQ(CreateKey(key, HKEY_CURRENT_USER, "Alpha"), ERROR_SUCCESS);
    EXPECT_EQ(key.DeleteSubKey("Beta"), ERROR_ACCESS_DENIED);
    // A path of several names deletes just its last key: Gamma goes and Beta stays, now without
    // subkeys.
    EXPECT_EQ(key.DeleteSubKey("beta\\gamma"), ERROR_SUCCESS);
    EXPECT_EQ(key.DeleteSubKey("Beta\\Gamma"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key.DeleteSubKey("Beta"), ERROR_SUCCESS);
    ASSERT_EQ(key.Close(), ERROR_SUCCESS);

    EXPECT_EQ(key.Open(HKEY_CURRENT_USER, "Alpha\\Beta", KEY_READ), ERROR_FILE_NOT_FOUND);
    // Delta, a sibling of the deleted keys, is still there.
    EXPECT_EQ(ReadHive(), CrLf({"REGEDIT4", "", "[HKEY_CURRENT_USER\\Alpha]", "",
                                "[HKEY_CURRENT_USER\\Alpha\\Delta]", ""}));
}

TEST_F(RegistryHierarchy, EveryByteOfATextComesBack) {
    // Gives each byte a value name of plain characters, so 0x05 becomes b05. The names differ even
    // where two bytes are the two cases of one letter.
    const auto nameOf = [](int byte) {
        char name[8];
        std::snprintf(name, sizeof name, "b%02x", byte);
        return std::string(name);
    };
    std::string everyByte;
    CRegistryKey key;
    ASSERT_EQ(CreateKey(key, HKEY_CURRENT_USER, "Bytes"), ERROR_SUCCESS);
    // Starts at 1, since a zero would end the text.
    for (int byte = 1; byte <= 0xFF; ++byte) {
        everyByte += static_cast<char>(byte);
        // The brackets keep the byte away from both ends, where a lost or trimmed byte would be
        // harder to tell.
        ASSERT_EQ(key.WriteText(std::string("<") + static_cast<char>(byte) + ">", nameOf(byte)),
                  ERROR_SUCCESS);
    }
    ASSERT_EQ(key.WriteText(everyByte, "All"), ERROR_SUCCESS);
    ASSERT_EQ(key.WriteText("caf\xC3\xA9", "Utf8"), ERROR_SUCCESS);
    ASSERT_EQ(key.Close(), ERROR_SUCCESS);

    // Read back from the file: no key is open in between, so the hive is read anew.
    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, "Bytes", KEY_READ), ERROR_SUCCESS);
    for (int byte = 1; byte <= 0xFF; ++byte) {
        SCOPED_TRACE(byte);
        std::string text;
        EXPECT_EQ(key.ReadText(text, nameOf(byte), 256), ERROR_SUCCESS);
        EXPECT_EQ(text, std::string("<") + static_cast<char>(byte) + ">");
    }
    std::string text;
    // All 255 bytes and the closing zero fill the capacity of 256 exactly.
    EXPECT_EQ(key.ReadText(text, "All", 256), ERROR_SUCCESS);
    EXPECT_EQ(text, everyByte);
    key.Close();

    // Plain text stays readable; bytes the quoted form cannot carry go as hex(1).
    const std::string hive = ReadHive();
    // The byte 05 between the brackets gives 3c,05,3e,00. A quote and a backslash are escaped and
    // stay quoted. The byte e9 alone is not valid UTF-8 and goes as hex, while the two bytes c3 a9
    // form a character and stay readable.
    for (const char* line : {R"("b41"="<A>")", R"("b22"="<\">")", R"("b5c"="<\\>")",
                             R"("b05"=hex(1):3c,05,3e,00)", R"("b0a"=hex(1):3c,0a,3e,00)",
                             R"("b0d"=hex(1):3c,0d,3e,00)", R"("b7f"=hex(1):3c,7f,3e,00)",
                             R"("be9"=hex(1):3c,e9,3e,00)", "\"Utf8\"=\"caf\xC3\xA9\""}) {
        // The line ends on both sides make this match a whole line and not a part of a longer one.
        EXPECT_THAT(hive, HasSubstr("\r\n" + std::string(line) + "\r\n"));
    }
    // The file is plain text: no control byte but the line ends.
    for (std::size_t i = 0; i < hive.size(); ++i) {
        // Unsigned, because bytes from 0x80 up could be negative as char and would fail the
        // comparison with 0x20.
        const auto byte = static_cast<unsigned char>(hive[i]);
        // CR and LF count as a line end just as a pair, so a lone one inside a value fails the
        // test.
        const bool lineEnd = (byte == '\r' && hive[i + 1] == '\n') || (byte == '\n' && hive[i - 1] == '\r');
        ASSERT_TRUE(byte >= 0x20 || lineEnd) << "byte " << int(byte) << " at " << i;
    }
}

}  // namespace
}  // namespace qf
