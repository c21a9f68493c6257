#include "platform/file_mapping.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/exclusive_file.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

// A large file is read in place; one cut shorter by another program meanwhile reads
// as zeros past its new end and is told, instead of stopping the program.
TEST(FileMappingTest, AFileCutShorterWhileMappedReadsAsZerosAndIsTold) {
    test::CTempFolder temp;
    const std::string path = temp / "large.txt";
    std::string content(std::size_t{6} << 20, 'x');
    content.replace(0, 5, "first");
    content.replace(content.size() - 4, 4, "last");
    test::WriteFile(path, content);

    CExclusiveFile file;
    ASSERT_EQ(file.Open(path), OpenError::None);
    std::uint64_t size = 0;
    ASSERT_TRUE(file.Size(size));
    CByteBuffer buffer;
    CFileMapping mapping;
    std::string_view view;
    ASSERT_TRUE(file.ReadContent(size, buffer, mapping, view));
    ASSERT_TRUE(mapping.IsMapped());
    EXPECT_TRUE(buffer.empty());
    EXPECT_EQ(view.substr(0, 5), "first");
    EXPECT_EQ(view.substr(view.size() - 4), "last");
    EXPECT_FALSE(mapping.Lost());

    ASSERT_EQ(truncate(path.c_str(), 1 << 20), 0);
    EXPECT_EQ(view[(std::size_t{1} << 20) - 1], 'x');
    EXPECT_EQ(view.substr(view.size() - 4), std::string(4, '\0'));
    EXPECT_EQ(view[std::size_t{3} << 20], '\0');
    EXPECT_TRUE(mapping.Lost());
    mapping.Release();
    EXPECT_FALSE(mapping.IsMapped());
}

// A small file is read into the buffer as before.
TEST(FileMappingTest, ASmallFileIsReadIntoTheBuffer) {
    test::CTempFolder temp;
    const std::string path = temp / "small.txt";
    test::WriteFile(path, "small content\n");
    CExclusiveFile file;
    ASSERT_EQ(file.Open(path), OpenError::None);
    std::uint64_t size = 0;
    ASSERT_TRUE(file.Size(size));
    CByteBuffer buffer;
    CFileMapping mapping;
    std::string_view view;
    ASSERT_TRUE(file.ReadContent(size, buffer, mapping, view));
    EXPECT_FALSE(mapping.IsMapped());
    EXPECT_EQ(view, "small content\n");
    EXPECT_EQ(view.data(), buffer.data());
}

}  // namespace
}  // namespace qf
