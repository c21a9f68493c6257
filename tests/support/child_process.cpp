/*
 * Starts child programs in two ways, with one implementation on Win32 calls and another on POSIX
 * ones. RunProcess blocks: it wires three pipes to the child, moves input and both outputs at the
 * same time, then collects the exit status. CRunningProcess returns right after the start and
 * keeps the process in m_process, where -1 means there is none; Wait gives that process up, so it
 * has to come after Kill, as in the destructor. A killed child is told from one that exited by a
 * reserved exit code on Windows and by the wait status elsewhere.
 */
#include "tests/support/child_process.h"

#ifdef _WIN32
#include <windows.h>

#include <thread>
#else
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <climits>

// POSIX leaves this declaration to the program. Handing it to posix_spawn passes on changes the
// test made to its environment.
extern char** environ;
#endif

#include <gtest/gtest.h>

namespace qf::test {

#ifdef _WIN32
namespace {

// The exit code of a process that KillThisProcess ended; no program exits with it.
constexpr UINT kKilledExitCode = 0xC0DEDEADu;

// The program reads its command line wide and takes it as UTF-8, as the tests write
// their texts.
std::wstring Wide(const std::string& text) {
    // MultiByteToWideChar treats a length of zero as an error, so empty text never reaches it.
    if (text.empty()) return {};
    // The first call only measures. With an explicit length no terminator is counted, so the
    // string gets exactly n characters.
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

// One argument as the C runtime's command-line parser reads it back: quoted when it
// holds a space, a tab or a quote or is empty, with the backslashes before a quote
// (or before the closing quote) doubled.
void AppendQuoted(std::wstring& line, const std::wstring& arg) {
    // Backslashes in an argument without quotes are literal to the parser, so C:\a\b passes
    // unchanged.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // The run of backslashes is doubled and one more escapes the quote: one backslash before a
        // quote becomes three. Before any other character the run is written as it was.
        if (c == L'"') line.append(backslashes * 2 + 1, L'\\');
        else line.append(backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

// Returns once the last write end of the pipe is closed, because ReadFile then fails; the caller
// must close its own copy first.
void ReadAll(HANDLE pipe, std::string& into) {
    char buffer[65536];
    DWORD n = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) into.append(buffer, n);
}

std::wstring CommandLine(const std::string& program, const std::vector<std::string>& args) {
    std::wstring line;
    // StartProcess gives no separate application name, so Windows takes the program from this
    // first item, and a path with spaces needs its quotes.
    AppendQuoted(line, Wide(program));
    for (const std::string& arg : args) {
        line += L' ';
        AppendQuoted(line, Wide(arg));
    }
    return line;
}

// The start-up information that gives the child these standard handles.
STARTUPINFOW StartupWith(HANDLE input, HANDLE output, HANDLE errors) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = errors;
    return startup;
}

// Wine now and then fails a start under load with an internal error; a second try
// goes through.
bool StartProcess(std::wstring line, const std::wstring& folder, STARTUPINFOW& startup,
                  PROCESS_INFORMATION& process) {
    // CreateProcessW may write into the command line, hence the copy taken by value. Five attempts
    // with 100 ms between them wait 400 ms at most.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (attempt) Sleep(100);
        if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                           folder.empty() ? nullptr : folder.c_str(), &startup, &process))
            return true;
        // Other errors are final at once, and the last error stays set for the caller to report.
        if (GetLastError() != ERROR_INTERNAL_ERROR) return false;
    }
    return false;
}

}  // namespace

CProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                          const std::string& input, const std::string& workingDir) {
    CProcessResult result;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE inRead, inWrite, outRead, outWrite, errRead, errWrite;
    if (!CreatePipe(&inRead, &inWrite, &inherit, 0) || !CreatePipe(&outRead, &outWrite, &inherit, 0) ||
        !CreatePipe(&errRead, &errWrite, &inherit, 0)) {
        ADD_FAILURE() << "CreatePipe failed";
        return result;
    }
    // The test's own ends stay out of the child.
    SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
    // An inherited copy of the input's write end would keep the child from ever seeing the end of
    // its own input.
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup = StartupWith(inRead, outWrite, errWrite);
    PROCESS_INFORMATION process{};
    const bool started = StartProcess(CommandLine(program, args), Wide(workingDir), startup, process);
    // Read before the handles are closed, since those calls may change the last error.
    const DWORD error = started ? 0 : GetLastError();
    // The child has its own copies by now. If this process kept the output write ends open,
    // ReadAll would never reach the end.
    CloseHandle(inRead);
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    if (!started) {
        ADD_FAILURE() << "cannot start " << program << " (error " << error << ")";
        CloseHandle(inWrite), CloseHandle(outRead), CloseHandle(errRead);
        return result;
    }
    // Each pipe has a thread of its own, so neither side waits on a full pipe.
    std::thread feeder([&] {
        DWORD n = 0;
        std::size_t written = 0;
        while (written < input.size() &&
               WriteFile(inWrite, input.data() + written, static_cast<DWORD>(input.size() - written), &n, nullptr))
            written += n;
        // Closing is what tells the child its input is over; it happens after a failed write too,
        // as when the child stopped reading.
        CloseHandle(inWrite);
    });
    std::thread errors([&] { ReadAll(errRead, result.err); });
    ReadAll(outRead, result.out);
    // Both threads use local variables and 'result' by reference, so they must be finished before
    // the function returns.
    errors.join();
    feeder.join();
    CloseHandle(outRead);
    CloseHandle(errRead);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    // A child that ended itself through KillThisProcess keeps the default status of -1, matching a
    // death by signal on POSIX.
    if (GetExitCodeProcess(process.hProcess, &code) && code != kKilledExitCode)
        result.nExitStatus = static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return result;
}

bool CRunningProcess::Start(const std::string& program, const std::vector<std::string>& args,
                            const std::string& errorPath) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const HANDLE nothing = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       &inherit, OPEN_EXISTING, 0, nullptr);
    // Sharing for reading lets the test open the error file while the child still writes it;
    // CREATE_ALWAYS empties one left from an earlier run.
    const HANDLE errors = CreateFileW(Wide(errorPath).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOW startup = StartupWith(nothing, nothing, errors);
    PROCESS_INFORMATION process{};
    const bool started = nothing != INVALID_HANDLE_VALUE && errors != INVALID_HANDLE_VALUE &&
                         StartProcess(CommandLine(program, args), {}, startup, process);
    if (nothing != INVALID_HANDLE_VALUE) CloseHandle(nothing);
    if (errors != INVALID_HANDLE_VALUE) CloseHandle(errors);
    if (!started) return false;
    // Only the process handle is needed later; it stays open until Wait closes it.
    CloseHandle(process.hThread);
    m_process = reinterpret_cast<long long>(process.hProcess);
    return true;
}

void CRunningProcess::Kill() {
    // The handle is kept, because termination is merely begun here and Wait has to see it through.
    if (m_process != -1) TerminateProcess(reinterpret_cast<HANDLE>(m_process), kKilledExitCode);
}

int CRunningProcess::Wait() {
    if (m_process == -1) return -1;
    const HANDLE process = reinterpret_cast<HANDLE>(m_process);
    WaitForSingleObject(process, INFINITE);
    // Preset so that a failed query counts as killed rather than as exit status 0.
    DWORD code = kKilledExitCode;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    m_process = -1;
    return code == kKilledExitCode ? -1 : static_cast<int>(code);
}

std::string OwnProgramPath() {
    char path[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    return std::string(path, n);
}

void KillThisProcess() {
    TerminateProcess(GetCurrentProcess(), kKilledExitCode);
    // Never returns, as the declaration promises, even if the termination takes a moment.
    for (;;) Sleep(INFINITE);
}

#else
namespace {

// Feeds 'input' to the child and collects both of its outputs, without either side
// waiting on a full pipe.
void Exchange(int in, int out, int err, const std::string& input, CProcessResult& result) {
    std::size_t written = 0;
    // A child that reads its input to the end would hang if this stayed open with nothing to send.
    if (input.empty()) close(in), in = -1;
    char buffer[65536];
    while (out >= 0 || err >= 0) {
        // poll skips negative descriptors and reports no events for them, so setting a closed end
        // to -1 takes it out of the loop.
        pollfd fds[3] = {{out, POLLIN, 0}, {err, POLLIN, 0}, {in, POLLOUT, 0}};
        if (poll(fds, 3, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int k = 0; k < 2; ++k) {
            // A hang-up can arrive while data is still in the pipe, so it leads to a read as well;
            // only a read of 0 or an error closes the end.
            if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
            if (n > 0) {
                (k == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
            } else {
                close(fds[k].fd);
                (k == 0 ? out : err) = -1;
            }
        }
        if (in >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n = write(in, input.data() + written, input.size() - written);
            if (n > 0) written += static_cast<std::size_t>(n);
            // A failed write drops the rest of the input, but the outputs are still collected to
            // their end.
            if (n <= 0 || written == input.size()) close(in), in = -1;
        }
    }
    if (in >= 0) close(in);
}

}  // namespace

CProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                          const std::string& input, const std::string& workingDir) {
    CProcessResult result;
    int in[2], out[2], err[2];
    // Close-on-exec keeps the original descriptors out of the child. The copies made by dup2 lack
    // the flag, so they survive as its standard streams.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe failed";
        return result;
    }
    // Writing to a child that has closed its input must give Exchange an error, not end the test
    // program. The setting stays in force for the whole process.
    std::signal(SIGPIPE, SIG_IGN);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    // The change of folder happens in the child alone; the test's own working folder stays put.
    if (!workingDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str());

    // The array only borrows the strings' memory, so 'program' and 'args' must outlive the spawn;
    // a null pointer has to end it.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t child = -1;
    // Takes a path, with no search through PATH.
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Held open here, the output write ends would keep Exchange from ever seeing the end of the
    // outputs.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << program;
        close(in[1]), close(out[0]), close(err[0]);
        return result;
    }
    Exchange(in[1], out[0], err[0], input, result);
    int status = 0;
    // A signal can interrupt the wait; giving up then would leave the child unreaped and its
    // status unknown.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) result.nExitStatus = WEXITSTATUS(status);
    return result;
}

bool CRunningProcess::Start(const std::string& program, const std::vector<std::string>& args,
                            const std::string& errorPath) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const bool started = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    // Set only on success, so Kill and Wait do nothing after a failed first start.
    if (started) m_process = pid;
    return started;
}

void CRunningProcess::Kill() {
    // Until Wait reaps it, even an exited child keeps its process id, so the signal cannot reach a
    // stranger.
    if (m_process != -1) kill(static_cast<pid_t>(m_process), SIGKILL);
}

int CRunningProcess::Wait() {
    if (m_process == -1) return -1;
    int status = 0;
    while (waitpid(static_cast<pid_t>(m_process), &status, 0) < 0 && errno == EINTR) {
    }
    // Once reaped, the id may be given to another process, so it must be forgotten before a
    // further Kill.
    m_process = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string OwnProgramPath() {
    char path[PATH_MAX];
    // readlink adds no terminator, so the string is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

void KillThisProcess() {
    raise(SIGKILL);
    for (;;) pause();
}
#endif

// Without the kill first, the wait would last as long as the child chose to run. Both do nothing
// when no process is held.
CRunningProcess::~CRunningProcess() {
    Kill();
    Wait();
}

}  // namespace qf::test
