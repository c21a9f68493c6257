#pragma once
// Runs work in a child process that is killed (SIGKILL) before its n-th file operation
// through the fault seam, and tells which operations ran.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <vector>

#include "platform/fault_seam.h"

namespace qf::test {

// With 'killBefore' < 0 the child is never killed. 'allow' says whether an operation
// may go ahead (empty: all may). Returns the operations that ran, in order, or
// nothing when the child was killed.
inline std::vector<FileOp> RunKilledChild(const std::function<void()>& work, int killBefore,
                                          const std::function<bool(FileOp)>& allow = {}) {
    int pipeFds[2];
    std::vector<FileOp> ops;
    if (pipe(pipeFds) != 0) return ops;
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        SetFileOpHook([&](FileOp op) {
            if (static_cast<int>(ops.size()) == killBefore) raise(SIGKILL);
            ops.push_back(op);
            return !allow || allow(op);
        });
        work();
        const auto bytes = static_cast<ssize_t>(ops.size() * sizeof(FileOp));
        if (write(pipeFds[1], ops.data(), static_cast<std::size_t>(bytes)) != bytes) _exit(2);
        _exit(0);
    }
    close(pipeFds[1]);
    FileOp op;
    while (read(pipeFds[0], &op, sizeof op) == sizeof op) ops.push_back(op);
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return ops;
}

}  // namespace qf::test
