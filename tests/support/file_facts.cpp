/*
 * Gathers a file's identity, link count and permissions into one value that can be compared before
 * and after an edit. FactsOf combines LookAtPath, LinkCount and the standard library, and each
 * failed lookup fails the test without stopping it. MakeReadOnly changes permissions instead and
 * ends its own function on failure.
 */
#include "tests/support/file_facts.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include "platform/path_info.h"

namespace qf::test {

namespace fs = std::filesystem;

namespace {

// The C library on Windows always says one link; the file's own information knows.
std::uintmax_t LinkCount(const std::string& path) {
#ifdef _WIN32
    // Asks for attributes only and shares everything, so a file open elsewhere can still be
    // examined. The backup flag lets folders be opened too.
    const HANDLE file = CreateFileW(fs::path(path).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &information);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    EXPECT_TRUE(known) << path;
    return known ? information.nNumberOfLinks : 0;
#else
    std::error_code failed;
    const std::uintmax_t links = fs::hard_link_count(path, failed);
    EXPECT_FALSE(failed) << path << ": " << failed.message();
    return links;
#endif
}

}  // namespace

CFileFacts FactsOf(const std::string& path) {
    CFileFacts facts;
    CPathInfo info;
    int error = 0;
    EXPECT_TRUE(LookAtPath(path, info, error)) << path << ": error " << error;
    facts.device = info.device;
    facts.node = info.node;
    facts.links = LinkCount(path);
    std::error_code failed;
    facts.perms = fs::status(path, failed).permissions();
    EXPECT_FALSE(failed) << path << ": " << failed.message();
    return facts;
}

void MakeReadOnly(const std::string& path) {
    std::error_code failed;
    // Removes only the write bits and leaves the others: 0644 becomes 0444.
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove, failed);
    ASSERT_FALSE(failed) << path << ": " << failed.message();
}

}  // namespace qf::test
