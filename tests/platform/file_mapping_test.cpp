#include "platform/file_mapping.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/exclusive_file.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

// A file opened and its content taken through ReadContent, as an edit does.
struct CRead {
    CExclusiveFile file;
    CByteBuffer buffer;
    CFileMapping mapping;
    std::string_view view;
};

void ReadThrough(const std::string& path, CRead& read) {
    ASSERT_EQ(read.file.Open(path), OpenError::None);
    std::uint64_t size = 0;
    ASSERT_TRUE(read.file.Size(size));
    ASSERT_TRUE(read.file.ReadContent(size, read.buffer, read.mapping, read.view));
}

// A large file is read in place; one cut shorter by another program meanwhile reads
// as zeros past its new end and is told, instead of stopping the program.
TEST(FileMappingTest, AFileCutShorterWhileMappedReadsAsZerosAndIsTold) {
    test::CTempFolder temp;
    const std::string path = temp / "large.txt";
    std::string content(std::size_t{6} << 20, 'x');
    content.replace(0, 5, "first");
    content.replace(content.size() - 4, 4, "last");
    test::WriteFile(path, content);

    CRead read;
    ASSERT_NO_FATAL_FAILURE(ReadThrough(path, read));
    const std::string_view view = read.view;
    CFileMapping& mapping = read.mapping;
    ASSERT_TRUE(mapping.IsMapped());
    EXPECT_TRUE(read.buffer.empty());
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
    CRead read;
    ASSERT_NO_FATAL_FAILURE(ReadThrough(path, read));
    EXPECT_FALSE(read.mapping.IsMapped());
    EXPECT_EQ(read.view, "small content\n");
    EXPECT_EQ(read.view.data(), read.buffer.data());
}

}  // namespace
}  // namespace qf
