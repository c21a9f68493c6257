// Giving freed heap memory back to the system, as the window does after a run over a
// million files: the pages of many small blocks freed below one that stays, and large
// blocks kept apart as mappings of their own.

#include <malloc.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/memory_trim.h"

namespace qf {
namespace {

std::size_t ResidentBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6)) * 1024;
    return 0;
}

// 64 MiB of 1 KiB blocks, written to, then freed but for the last, which keeps the top
// of the heap where it is: only a trim inside the heap gives those pages back.
TEST(MemoryTrimTest, FreedPagesInsideTheHeapGoBack) {
    constexpr std::size_t kBlocks = 64 * 1024, kBlockSize = 1024;
    std::vector<char*> blocks(kBlocks);
    for (char*& block : blocks) {
        block = static_cast<char*>(std::malloc(kBlockSize));
        ASSERT_NE(block, nullptr);
        for (std::size_t i = 0; i < kBlockSize; i += 64) block[i] = 1;
    }
    for (std::size_t i = 0; i + 1 < kBlocks; ++i) std::free(blocks[i]);
    const std::size_t before = ResidentBytes();
    GiveBackFreeMemory();
    const std::size_t after = ResidentBytes();
    std::free(blocks.back());
    EXPECT_LT(after + 32 * 1024 * 1024, before) << "resident before " << before << ", after " << after;
}

// Left to itself, the C library raises the size from which blocks are mapped apart to
// the largest mapped block freed so far (4 MiB here), and puts the next 1 MiB block in
// the heap; kept apart, it stays a mapping of its own.
TEST(MemoryTrimTest, LargeBlocksAreMappingsOfTheirOwn) {
    KeepLargeBlocksApart();
    {
        void* big = std::malloc(4 * 1024 * 1024);
        ASSERT_NE(big, nullptr);
        static_cast<volatile char*>(big)[0] = 1;  // an allocation, not one to leave out
        std::free(big);
    }
    const std::size_t mappedBefore = mallinfo2().hblks;
    void* block = std::malloc(1024 * 1024);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(mallinfo2().hblks, mappedBefore + 1);
    std::free(block);
    EXPECT_EQ(mallinfo2().hblks, mappedBefore);
}

}  // namespace
}  // namespace qf
