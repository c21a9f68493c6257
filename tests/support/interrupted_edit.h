#pragma once
// Leaves a file half written: a child process replaces "former text" by "new" in it
// and is killed between writing the new bytes and cutting the file to its new length.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "engine/file_edits.h"
#include "platform/fault_seam.h"

namespace qf::test {

// 'path' is taken as given, relative ones from 'workingFolder' when one is named.
inline void LeaveInterruptedEdit(const std::string& path, const std::string& journal,
                                 const std::string& workingFolder = {}) {
    const pid_t child = fork();
    if (child == 0) {
        if (!workingFolder.empty() && chdir(workingFolder.c_str()) != 0) _exit(2);
        SetFileOpHook([](FileOp op) {
            if (op == FileOp::Truncate) raise(SIGKILL);
            return true;
        });
        CEditSession session(nullptr, journal);
        session.ReplaceInFile(path, "former text", "new");
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
}

}  // namespace qf::test
