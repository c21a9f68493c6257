#pragma once
// Running the quillforge-batch executable from a test, and the state of a folder tree
// before and after it.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace qf::test {

using CBatchResult = CProcessResult;

// Runs the tool with 'args' in the folder 'workingDir' (the test's own when empty),
// with 'input' on its standard input. It inherits the test's environment, so a
// CScopedUserFolders in the test keeps it away from the real home folder.
CBatchResult RunBatchTool(const std::vector<std::string>& args, const std::string& input = {},
                          const std::string& workingDir = {});

// Every entry below a folder, by path relative to it ("/"-separated): its kind, its
// bytes (for a file, or a link's target text), permissions, which file it is, and its
// modification time. Nothing at all when the folder does not exist.
struct CEntryState {
    std::filesystem::file_type type = std::filesystem::file_type::none;
    std::string bytes;
    std::filesystem::perms perms = std::filesystem::perms::none;
    std::uint64_t node = 0;
    std::filesystem::file_time_type mtime;
    bool IsFile() const { return type == std::filesystem::file_type::regular; }
    bool operator==(const CEntryState&) const = default;
};
std::map<std::string, CEntryState> TreeState(const std::string& root);

}  // namespace qf::test
