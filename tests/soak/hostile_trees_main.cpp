// Every hostile tree and a folder of 100,000 files, gathered whole and then cancelled
// half way, with the figures: hostile_trees [WIDE_FILES]

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "tests/soak/hostile_trees.h"
#include "tests/support/temp_folder.h"

namespace {

// Gathers the same tree twice, whole and cancelled. Both lists are sorted before they are
// compared, so order does not matter but a file listed twice still fails.
bool Report(std::string_view name, std::vector<std::string> expected, const std::string& root) {
    const qf::test::CGatherRun whole = qf::test::RunGather(root);
    // 5 files give 2, and a single file gives 1: a 0 would tell RunGather not to cancel at all.
    const int half = std::max<int>(1, static_cast<int>(expected.size()) / 2);
    const qf::test::CGatherRun cancelled = qf::test::RunGather(root, half);
    std::vector<std::string> listed = whole.files;
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    const bool passed = listed == expected &&
                        cancelled.files.size() == static_cast<std::size_t>(half) &&
                        !cancelled.bRequestsAfterCancel;
    std::printf("%-20s %s: %zu files listed in %.3f s; cancel after %d files took %.6f s\n",
                std::string(name).c_str(), passed ? "passed" : "FAILED", whole.files.size(),
                whole.dSeconds, half, cancelled.dCancelSeconds);
    return passed;
}

}  // namespace

int main(int argc, char** argv) {
    // Needs a positive number. Text without one becomes 0, and then the cancelled gather cannot
    // reach its one file and the report fails.
    const int wide = argc > 1 ? std::atoi(argv[1]) : 100000;
    bool passed = true;
    for (const auto& tree : qf::test::HostileTrees()) {
        qf::test::CTempFolder root;
        const auto expected = tree.build(root.path());
        // &= still calls Report after an earlier failure, so each tree gets its line of figures.
        passed &= Report(tree.name, expected, root.path());
        // Has to come before root goes out of scope and its folder is removed.
        if (tree.cleanUp) tree.cleanUp(root.path());
    }
    qf::test::CTempFolder root;
    passed &= Report("WideFolder", qf::test::MakeWideFolder(root.path(), wide), root.path());
    return passed ? 0 : 1;
}
