#pragma once
// File trees that try to trip the gather job up, what gathering "*.*" with subfolders
// must list in each, and a gather that is cancelled half way with its latency measured.

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace qf::test {

// Builds a tree in 'root' (an existing folder ending in "/") and returns the paths
// the gather job must list, in any order.
using HostileTreeBuilder = std::vector<std::string> (*)(const std::string& root);

// Removes what CTempFolder cannot: entries past the platform's path limit.
using HostileTreeCleanup = void (*)(const std::string& root);

struct CHostileTree {
    std::string_view name;
    HostileTreeBuilder build;
    HostileTreeCleanup cleanUp = nullptr;
};

inline void PrintTo(const CHostileTree& tree, std::ostream* os) { *os << tree.name; }

// Each tree holds at least two files, so that a cancel at the first is never the
// job's last step. A link loop, two links to one folder, a folder without read permission, a name with
// a newline, names that are not UTF-8, a path longer than 4,000 bytes.
const std::vector<CHostileTree>& HostileTrees();

// 'count' empty files in one folder, root/wide/.
std::vector<std::string> MakeWideFolder(const std::string& root, int count);

struct CGatherRun {
    std::vector<std::string> files;   // as listed, in order
    double dSeconds = 0;              // the whole job
    // With a cancel: from setting the flag to the job's return, and whether the job
    // made any request after it saw the flag.
    double dCancelSeconds = 0;
    bool bRequestsAfterCancel = false;
};

// Gathers "*.*" under 'root' with subfolders. With cancelAtFile > 0 the cancel flag is
// set, as the Cancel button sets it, when that many files have been listed.
CGatherRun RunGather(const std::string& root, int cancelAtFile = 0);

}  // namespace qf::test
