// A full disk never costs a file its content. Where a small tmpfs can be mounted (as
// root), quillforge-batch edits a file that grows past the free space; where mounting
// is refused, the fault seam makes the space reservation fail in the same place.

#include <sys/mount.h>

#include <cstdio>

#include <gtest/gtest.h>

#include "engine/content_edits.h"
#include "engine/file_edits.h"
#include "platform/fault_seam.h"
#include "tests/batch/batch_process.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

// A tmpfs of 'bytes' on a folder of its own, unmounted when the object goes; mounted()
// is false when the system refused.
class CScopedTmpfs {
public:
    explicit CScopedTmpfs(std::size_t bytes) : m_path(m_folder / "disk") {
        test::MakeFolder(m_path);
        const std::string options = "size=" + std::to_string(bytes);
        m_bMounted = mount("tmpfs", m_path.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~CScopedTmpfs() {
        if (m_bMounted) umount2(m_path.c_str(), MNT_DETACH);
    }
    bool mounted() const { return m_bMounted; }
    std::string path() const { return m_path + "/"; }

private:
    test::CTempFolder m_folder;
    std::string m_path;
    bool m_bMounted = false;
};

struct DiskFullCase {
    const char* name;
    bool bJournalOnFullDisk;  // the journal slot shares the full disk
};

class DiskFull : public ::testing::TestWithParam<DiskFullCase> {
protected:
    test::CScopedUserFolders m_userFolders;
};

constexpr std::size_t kDiskBytes = 1u << 20;

TEST_P(DiskFull, GrowingPastTheFreeSpaceLeavesTheFormerContent) {
    CScopedTmpfs disk(kDiskBytes);
    const std::string former(600u << 10, 'a');  // doubles to 1.2 MiB
    if (!disk.mounted()) {
        // The seam stands in for the full disk: the reservation fails as fallocate
        // does with ENOSPC.
        std::printf("[ disk full ] mounting a tmpfs was refused: the fault seam runs\n");
        RecordProperty("variant", "fault seam");
        test::CTempFolder folder;
        const std::string path = folder / "big.txt";
        test::WriteFile(path, former);
        std::vector<std::string> messages;
        CEditSession session([&messages](const std::string& p, const std::string&) { messages.push_back(p); },
                             m_userFolders.JournalFolder());
        SetFileOpHook([](FileOp op) { return op != FileOp::Reserve; });
        const FileEditStatus status = session.ReplaceInFile(path, "a", "aa");
        SetFileOpHook({});
        EXPECT_EQ(status, FileEditStatus::Unchanged);
        EXPECT_EQ(messages, std::vector<std::string>{path});
        EXPECT_EQ(test::ReadFile(path), former);
        return;
    }
    std::printf("[ disk full ] a tmpfs of %zu bytes is mounted\n", kDiskBytes);
    RecordProperty("variant", "tmpfs");
    if (GetParam().bJournalOnFullDisk) setenv("XDG_STATE_HOME", (disk.path() + "state").c_str(), 1);
    const std::string path = disk.path() + "big.txt";
    test::WriteFile(path, former);
    test::WriteFile(disk.path() + "small.txt", "a\n");

    const test::CBatchResult result = test::RunBatchTool(
        {"-q", "--report", "-f", disk.path(), "-t", "*.txt", "--replace", "a", "aa"});
    EXPECT_EQ(result.nExitStatus, 1) << result.err;
    // The line names the file and why, in the system's words or the journal's.
    EXPECT_NE(result.err.find("quillforge-batch: " + path + ": "), std::string::npos) << result.err;
    EXPECT_EQ(test::ReadFile(path), former);
    // The file that fits is still edited.
    EXPECT_EQ(test::ReadFile(disk.path() + "small.txt"), "aa\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, DiskFull,
                         ::testing::Values(DiskFullCase{"JournalElsewhere", false},
                                           DiskFullCase{"JournalOnTheFullDisk", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qf
