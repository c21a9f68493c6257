#include "platform/exclusive_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/fault_seam.h"
#include "platform/path_info.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

class ExclusiveFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::WriteFile(temp / "file.txt", "hello");
        test::WriteFile(temp / "readonly.txt", "ro");
        ASSERT_EQ(chmod((temp / "readonly.txt").c_str(), 0444), 0);
        test::MakeFolder(temp / "folder");
#ifndef _WIN32
        ASSERT_EQ(mkfifo((temp / "fifo").c_str(), 0644), 0);
        ASSERT_EQ(symlink("file.txt", (temp / "link.txt").c_str()), 0);
#endif
    }
    void TearDown() override { SetFileOpHook({}); }
    test::CTempFolder temp;
};

TEST_F(ExclusiveFileTest, OpenClassifiesEveryCause) {
    const struct {
        const char* relative;
        OpenError expected;
    } cases[] = {
        {"file.txt", OpenError::None},
        {"missing.txt", OpenError::DoesNotExist},
        {"no-folder/file.txt", OpenError::Other},
        {"file.txt/inner", OpenError::Other},
        {"readonly.txt", OpenError::AccessDenied},  // even for root
        {"folder", OpenError::Other},
#ifndef _WIN32  // Windows has neither FIFOs nor links that a user may make
        {"link.txt", OpenError::None},  // a link to a file opens the file
        {"fifo", OpenError::Other},  // returns at once, never blocks
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.relative);
        CExclusiveFile file;
        EXPECT_EQ(file.Open(temp / c.relative), c.expected);
        EXPECT_EQ(file.IsOpen(), c.expected == OpenError::None);
    }
#ifndef _WIN32
    CExclusiveFile device;
    EXPECT_EQ(device.Open("/dev/null"), OpenError::Other);
#endif
}

#ifndef _WIN32  // links that a user may make
// Every way of naming one file gives the one path free of links, ".", ".." and doubled
// "/"; a link as the last component is refused where links are not to be followed.
TEST_F(ExclusiveFileTest, CanonicalPathIsTheFileItselfHoweverItIsNamed) {
    test::MakeFolder(temp / "folder/sub");
    test::WriteFile(temp / "folder/sub/inner.txt", "inner");
    ASSERT_EQ(symlink("folder/sub", (temp / "linked").c_str()), 0);
    ASSERT_EQ(symlink("sub/inner.txt", (temp / "folder/inner-link.txt").c_str()), 0);
    char* real = realpath(temp.path().c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    const std::string expected = std::string(real) + "/folder/sub/inner.txt";
    std::free(real);
    const struct {
        const char* relative;
        bool followLink;
        OpenError opened;
    } cases[] = {
        {"folder/sub/inner.txt", true, OpenError::None},
        {"folder/sub/inner.txt", false, OpenError::None},
        {"folder/./sub/inner.txt", true, OpenError::None},
        {"folder/sub/../sub/inner.txt", true, OpenError::None},
        {"folder//sub/inner.txt", true, OpenError::None},
        {"linked/inner.txt", true, OpenError::None},
        {"linked/inner.txt", false, OpenError::None},
        {"folder/inner-link.txt", true, OpenError::None},
        {"folder/inner-link.txt", false, OpenError::Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.relative) + (c.followLink ? "" : " (links not followed)"));
        CExclusiveFile file;
        ASSERT_EQ(file.Open(temp / c.relative, c.followLink), c.opened);
        EXPECT_EQ(file.CanonicalPath(), c.opened == OpenError::None ? expected : std::string());
    }
}

// The path stays the one the file had when it was opened; closed, there is none.
TEST_F(ExclusiveFileTest, CanonicalPathEndsWithTheClose) {
    CExclusiveFile file;
    ASSERT_EQ(file.Open(temp / "file.txt"), OpenError::None);
    EXPECT_FALSE(file.CanonicalPath().empty());
    EXPECT_EQ(file.CanonicalPath(), file.CanonicalPath());
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(file.CanonicalPath(), "");
}
#endif

TEST_F(ExclusiveFileTest, SecondOpenerIsRefusedUntilClose) {
    CExclusiveFile first, second;
    ASSERT_EQ(first.Open(temp / "file.txt"), OpenError::None);
    EXPECT_EQ(second.Open(temp / "file.txt"), OpenError::Other);
    EXPECT_TRUE(first.Close());
    EXPECT_EQ(second.Open(temp / "file.txt"), OpenError::None);
}

TEST_F(ExclusiveFileTest, ReadWriteAndCutKeepTheInode) {
    CPathInfo before, after;
    int error = 0;
    ASSERT_TRUE(LookAtPath(temp / "file.txt", before, error));
    CExclusiveFile file;
    ASSERT_EQ(file.Open(temp / "file.txt"), OpenError::None);
    EXPECT_EQ(file.Inode(), before.node);
    EXPECT_EQ(file.Device(), before.device);
    std::uint64_t size = 0;
    ASSERT_TRUE(file.Size(size));
    EXPECT_EQ(size, 5u);
    CByteBuffer content;
    ASSERT_TRUE(file.ReadAll(size, content));
    EXPECT_EQ(content.view(), "hello");

    ASSERT_TRUE(file.Reserve(11));
    ASSERT_TRUE(file.WriteAtStart("hello world"));
    ASSERT_TRUE(file.CutTo(11));
#ifndef _WIN32  // Windows lets nobody else read the file while it is held
    EXPECT_EQ(test::ReadFile(temp / "file.txt"), "hello world");
#endif
    // More than the kernel is given in one call, at an offset that is no page start.
    const std::string large = std::string((5 << 20) / 2, 'x') + "tail";
    ASSERT_TRUE(file.WriteAt(3, large));
    ASSERT_TRUE(file.WriteAtStart("bye"));
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(test::ReadFile(temp / "file.txt"), "bye" + large);
    ASSERT_EQ(file.Open(temp / "file.txt"), OpenError::None);
    ASSERT_TRUE(file.CutTo(3));
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(test::ReadFile(temp / "file.txt"), "bye");
    ASSERT_TRUE(LookAtPath(temp / "file.txt", after, error));
    EXPECT_EQ(after.node, before.node);
}

#ifndef _WIN32  // Windows lets no other program open the file while it is held
TEST_F(ExclusiveFileTest, CheckAsReadSeesAnyWriteSinceTheSize) {
    CExclusiveFile file;
    ASSERT_EQ(file.Open(temp / "file.txt"), OpenError::None);
    EXPECT_EQ(file.CheckAsRead(), FileCheck::Changed);  // never read
    std::uint64_t size = 0;
    ASSERT_TRUE(file.Size(size));
    EXPECT_EQ(file.ReadStamp().size, 5u);
    EXPECT_EQ(file.CheckAsRead(), FileCheck::AsRead);

    // Another program appends without asking for the lock.
    {
        FILE* appender = std::fopen((temp / "file.txt").c_str(), "ab");
        ASSERT_NE(appender, nullptr);
        std::fputs(" world", appender);
        std::fclose(appender);
    }
    EXPECT_EQ(file.CheckAsRead(), FileCheck::Changed);
    ASSERT_TRUE(file.Size(size));
    EXPECT_EQ(file.CheckAsRead(), FileCheck::AsRead);

    // The same size, another time of the last change.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 123456789}};
    ASSERT_EQ(utimensat(AT_FDCWD, (temp / "file.txt").c_str(), times, 0), 0);
    EXPECT_EQ(file.CheckAsRead(), FileCheck::Changed);

    SetFileOpHook([](FileOp op) { return op != FileOp::Check; });
    EXPECT_EQ(file.CheckAsRead(), FileCheck::Failed);
    CFileStamp now;
    EXPECT_FALSE(file.StampNow(now));
}
#endif

#ifndef _WIN32  // the disk a file holds, as st_blocks tells it
// Growing within the disk the file holds reserves nothing; growing past it reserves
// the disk for the whole new length before a byte is written, the size unchanged.
TEST_F(ExclusiveFileTest, ReserveHoldsTheDiskForTheWholeNewLength) {
    {
        const int probe = open((temp / "probe").c_str(), O_RDWR | O_CREAT, 0644);
        ASSERT_GE(probe, 0);
        const bool reserves = fallocate(probe, FALLOC_FL_KEEP_SIZE, 0, 1 << 20) == 0;
        close(probe);
        if (!reserves) GTEST_SKIP() << "this file system reserves no disk";
    }
    const std::uint64_t held = static_cast<std::uint64_t>(test::StatOf(temp / "file.txt").st_blocks) * 512;
    const struct {
        std::uint64_t length;
        std::uint64_t heldAtLeast;
    } cases[] = {
        {11, held},
        {(std::uint64_t{8} << 20) + 1, (std::uint64_t{8} << 20) + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        CExclusiveFile file;
        ASSERT_EQ(file.Open(temp / "file.txt"), OpenError::None);
        ASSERT_TRUE(file.Reserve(c.length));
        const struct stat st = test::StatOf(temp / "file.txt");
        EXPECT_EQ(st.st_size, 5);
        EXPECT_GE(static_cast<std::uint64_t>(st.st_blocks) * 512, c.heldAtLeast);
        ASSERT_TRUE(file.Close());
        EXPECT_EQ(test::ReadFile(temp / "file.txt"), "hello");
    }
}
#endif

TEST_F(ExclusiveFileTest, FaultSeamFailsTheChosenOperation) {
    const FileOp ops[] = {FileOp::Size, FileOp::Read, FileOp::Reserve, FileOp::Write,
                          FileOp::Truncate, FileOp::Close};
    for (const FileOp failing : ops) {
        SCOPED_TRACE(static_cast<int>(failing));
        SetFileOpHook([failing](FileOp op) { return op != failing; });
        CExclusiveFile file;
        ASSERT_EQ(file.Open(temp / "file.txt"), OpenError::None);
        std::uint64_t size = 5;
        CByteBuffer content;
        const bool results[] = {file.Size(size), file.ReadAll(size, content), file.Reserve(5),
                                file.WriteAtStart("hello"), file.CutTo(5), file.Close()};
        for (std::size_t i = 0; i < std::size(ops); ++i)
            EXPECT_EQ(results[i], ops[i] != failing) << i;
    }
    SetFileOpHook([](FileOp op) { return op != FileOp::Open; });
    CExclusiveFile file;
    EXPECT_EQ(file.Open(temp / "file.txt"), OpenError::Other);
}

}  // namespace
}  // namespace qf
