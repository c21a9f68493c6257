#pragma once
// Running the quillforge-batch executable from a test, and the state of a folder tree
// before and after it.

#include <sys/types.h>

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

// Every entry below a folder, by path relative to it: its bytes (for a file or a
// link's target text), mode, inode and modification time to the nanosecond.
struct CEntryState {
    std::string bytes;
    mode_t mode = 0;
    ino_t inode = 0;
    long long mtimeNs = 0;
    bool operator==(const CEntryState&) const = default;
};
std::map<std::string, CEntryState> TreeState(const std::string& root);

}  // namespace qf::test
