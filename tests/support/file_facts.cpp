#include "tests/support/file_facts.h"

#include <gtest/gtest.h>

#include "platform/path_info.h"

namespace qf::test {

namespace fs = std::filesystem;

CFileFacts FactsOf(const std::string& path) {
    CFileFacts facts;
    CPathInfo info;
    int error = 0;
    EXPECT_TRUE(LookAtPath(path, info, error)) << path << ": error " << error;
    facts.device = info.device;
    facts.node = info.node;
    std::error_code failed;
    facts.links = fs::hard_link_count(path, failed);
    facts.perms = fs::status(path, failed).permissions();
    EXPECT_FALSE(failed) << path << ": " << failed.message();
    return facts;
}

void MakeReadOnly(const std::string& path) {
    std::error_code failed;
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove, failed);
    ASSERT_FALSE(failed) << path << ": " << failed.message();
}

}  // namespace qf::test
