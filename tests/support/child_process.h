#pragma once
// Starting a program from a test, feeding its standard input and collecting both of
// its outputs, on Linux and on Windows.

#include <string>
#include <vector>

namespace qf::test {

struct CProcessResult {
    int nExitStatus = -1;  // -1 when it did not exit by itself (killed, or never started)
    std::string out;
    std::string err;
};

// Runs 'program' with 'args' in the folder 'workingDir' (the test's own when empty),
// with 'input' on its standard input. It inherits the test's environment, so a
// CScopedUserFolders in the test keeps it away from the real home folder.
CProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                          const std::string& input = {}, const std::string& workingDir = {});

// A program left running while the test goes on, to be killed at a moment the test
// chooses. Its standard input is empty, its standard output goes nowhere and its
// standard error into a file. Killed and waited for when the object goes.
class CRunningProcess {
public:
    CRunningProcess() = default;
    ~CRunningProcess();
    CRunningProcess(const CRunningProcess&) = delete;
    CRunningProcess& operator=(const CRunningProcess&) = delete;

    // False when it cannot be started.
    bool Start(const std::string& program, const std::vector<std::string>& args,
               const std::string& errorPath);
    // Kills it at once (SIGKILL, TerminateProcess), if it is still running.
    void Kill();
    // Waits for its end: its exit status, or -1 when it was killed.
    int Wait();

private:
    long long m_process = -1;  // the process id, or its handle on Windows
};

// The path of the running test program.
std::string OwnProgramPath();

// Ends this process at once, as a kill from outside would: no destructor, no buffer
// flushed, no exit handler.
[[noreturn]] void KillThisProcess();

}  // namespace qf::test
