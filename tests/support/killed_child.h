#pragma once
// Runs named work in a child process (this test program started again) that is
// killed before its n-th file operation through the fault seam, and tells which
// operations ran. A new process, not a fork, so that the same tests run on Windows.

#include <functional>
#include <string>
#include <vector>

#include "platform/fault_seam.h"

namespace qf::test {

using ChildWork = std::function<void(const std::vector<std::string>& args)>;

// Names work that a child can run; declare one at namespace scope in the test file.
struct CChildWork {
    CChildWork(const char* name, ChildWork work);
};

// With 'killBefore' < 0 the child is never killed. The operations in 'failing' fail
// in the child. Returns the operations that ran, in order, or nothing when the child
// was killed.
std::vector<FileOp> RunKilledChild(const std::string& work, const std::vector<std::string>& args,
                                   int killBefore, const std::vector<FileOp>& failing = {});

// Runs the work in a child killed at its first operation 'killAt'; true when the
// child was killed there.
bool RunChildKilledAt(const std::string& work, const std::vector<std::string>& args, FileOp killAt);

// Called first thing in main: when the command line asks for a child's work, runs
// it and ends the process; otherwise returns.
void RunChildWorkIfAsked(int argc, char** argv);

}  // namespace qf::test
