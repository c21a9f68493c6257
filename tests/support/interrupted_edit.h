#pragma once
// Leaves a file half written: a child process replaces "former text" by "new" in it
// and is killed between writing the new bytes and cutting the file to its new length.

#include <filesystem>
#include <string>

#include "engine/file_edits.h"
#include "tests/support/killed_child.h"

namespace qf::test {

// Arguments: the path, the journal folder, and the working folder or "".
inline const CChildWork kInterruptedEdit("interrupted-edit", [](const std::vector<std::string>& args) {
    if (!args[2].empty()) std::filesystem::current_path(args[2]);
    CEditSession session(nullptr, args[1]);
    session.ReplaceInFile(args[0], "former text", "new");
});

// 'path' is taken as given, relative ones from 'workingFolder' when one is named.
inline void LeaveInterruptedEdit(const std::string& path, const std::string& journal,
                                 const std::string& workingFolder = {}) {
    RunChildKilledAt("interrupted-edit", {path, journal, workingFolder}, FileOp::Truncate);
}

}  // namespace qf::test
