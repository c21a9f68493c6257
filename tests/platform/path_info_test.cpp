/*
 * Checks what can be learned of a path before work on it begins: its kind, size and identity,
 * whether it opens for writing, and whether another holder has it locked. Failures carry the
 * system's error number, which comes back as the result, in an out parameter or in errno,
 * depending on the call. Reading a whole file into a buffer and searching bytes from an offset are
 * covered as well.
 */
#include "platform/path_info.h"

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "platform/byte_search.h"
#include "platform/exclusive_file.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

TEST(PathInfoTest, TellsFoldersFilesAndWhatIsMissing) {
    test::CTempFolder temp;
    test::WriteFile(temp / "file.txt", "hello");
    test::MakeFolder(temp / "folder");

    CPathInfo file, folder, again;
    int error = 0;
    ASSERT_TRUE(LookAtPath(temp / "file.txt", file, error));
    EXPECT_TRUE(file.bRegular);
    EXPECT_FALSE(file.bFolder);
    EXPECT_TRUE(file.bAnyWrite);
    EXPECT_EQ(file.size, 5u);
    ASSERT_TRUE(LookAtPath(temp / "folder", folder, error));
    EXPECT_TRUE(folder.bFolder);
    EXPECT_FALSE(folder.bRegular);
    // A roundabout spelling of the same file must give the same device and node, the pair by which
    // two paths are known to be one file.
    ASSERT_TRUE(LookAtPath(temp / "folder/../file.txt", again, error));
    EXPECT_EQ(again.device, file.device);
    EXPECT_EQ(again.node, file.node);
    EXPECT_NE(folder.node, file.node);

    EXPECT_FALSE(LookAtPath(temp / "missing", file, error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_TRUE(IsFolderPath(temp / "folder"));
    EXPECT_FALSE(IsFolderPath(temp / "file.txt"));
    EXPECT_FALSE(IsFolderPath(""));
    EXPECT_EQ(TryListFolder(temp / "folder"), 0);
    EXPECT_EQ(TryListFolder(temp / "missing"), ENOENT);
}

TEST(PathInfoTest, WritingIsTriedWithoutChangingAByte) {
    test::CTempFolder temp;
    test::WriteFile(temp / "file.txt", "hello");
    // Starts as true, so the false checked below has to come from the call.
    bool locked = true;
    EXPECT_EQ(TryOpenForWriting(temp / "file.txt", locked), 0);
    EXPECT_FALSE(locked);
    CExclusiveFile holder;
    ASSERT_EQ(holder.Open(temp / "file.txt"), OpenError::None);
    // A lock held elsewhere is no error: the result stays 0 and the answer is in locked.
    EXPECT_EQ(TryOpenForWriting(temp / "file.txt", locked), 0);
    EXPECT_TRUE(locked);
    holder.Close();
    EXPECT_EQ(TryOpenForWriting(temp / "missing.txt", locked), ENOENT);
    EXPECT_EQ(test::ReadFile(temp / "file.txt"), "hello");
}

TEST(PathInfoTest, ReadWholeFileAppendsEveryByte) {
    test::CTempFolder temp;
    std::string bytes(200000, 'a');
    // A zero byte at the very start would cut the content to nothing if it were handled as a C
    // string.
    bytes[0] = '\0';
    bytes.back() = '\n';
    test::WriteFile(temp / "list", bytes);
    CByteBuffer buffer;
    ASSERT_TRUE(buffer.Assign("before:"));
    ASSERT_TRUE(ReadWholeFile(temp / "list", buffer));
    EXPECT_EQ(buffer.view(), "before:" + bytes);
    EXPECT_FALSE(ReadWholeFile(temp / "missing", buffer));
    EXPECT_EQ(errno, ENOENT);
}

TEST(ByteSearchTest, FindsTheFirstOccurrenceAtOrAfterFrom) {
    // The 'b' is at index 5001, so "aab" begins at 4999; a search from 5000 has "ab" left and
    // finds nothing.
    const std::string runs = std::string(5000, 'a') + "ab" + std::string(5000, 'a');
    const struct {
        std::string_view haystack, needle;
        std::size_t from, expected;
    } cases[] = {
        {"hello world", "world", 0, 6},
        {"hello world", "o", 5, 7},
        {"abcabcabd", "abcabd", 0, 3},  // the first partial match must not hide the real one
        {"abab", "abab", 0, 0},
        {"abab", "bab", 2, std::string_view::npos},
        {"abc", "abcd", 0, std::string_view::npos},
        {"", "x", 0, std::string_view::npos},
        {runs, "aab", 0, 4999},
        {runs, "aab", 5000, std::string_view::npos},
        {std::string_view("a\0b\0c", 5), std::string_view("b\0c", 3), 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.needle) + " from " + std::to_string(c.from));
        EXPECT_EQ(FindBytes(c.haystack, c.needle, c.from), c.expected);
    }
}

}  // namespace
}  // namespace qf
