#include "tests/batch/batch_process.h"

#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

extern char** environ;

namespace qf::test {
namespace {

// Feeds 'input' to the child and collects both of its outputs, without either side
// waiting on a full pipe.
void Exchange(int in, int out, int err, const std::string& input, CBatchResult& result) {
    std::size_t written = 0;
    if (input.empty()) close(in), in = -1;
    char buffer[65536];
    while (out >= 0 || err >= 0) {
        pollfd fds[3] = {{out, POLLIN, 0}, {err, POLLIN, 0}, {in, POLLOUT, 0}};
        if (poll(fds, 3, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int k = 0; k < 2; ++k) {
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
            if (n <= 0 || written == input.size()) close(in), in = -1;
        }
    }
    if (in >= 0) close(in);
}

}  // namespace

CBatchResult RunBatchTool(const std::vector<std::string>& args, const std::string& input,
                          const std::string& workingDir) {
    CBatchResult result;
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe failed";
        return result;
    }
    std::signal(SIGPIPE, SIG_IGN);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    if (!workingDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str());

    std::vector<char*> argv{const_cast<char*>(QF_BATCH_EXE)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, QF_BATCH_EXE, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << QF_BATCH_EXE;
        close(in[1]), close(out[0]), close(err[0]);
        return result;
    }
    Exchange(in[1], out[0], err[0], input, result);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status)) result.nExitStatus = WEXITSTATUS(status);
    return result;
}

std::map<std::string, CEntryState> TreeState(const std::string& root) {
    static std::map<std::string, CEntryState>* states;
    static std::size_t rootLength;
    std::map<std::string, CEntryState> collected;
    states = &collected;
    rootLength = root.size();
    nftw(root.c_str(),
         [](const char* path, const struct stat* st, int type, FTW*) {
             CEntryState state;
             state.mode = st->st_mode;
             state.inode = st->st_ino;
             state.mtimeNs = st->st_mtim.tv_sec * 1000000000LL + st->st_mtim.tv_nsec;
             if (type == FTW_F) {
                 state.bytes = ReadFile(path);
             } else if (type == FTW_SL) {
                 char target[4096];
                 const ssize_t n = readlink(path, target, sizeof target);
                 if (n > 0) state.bytes.assign(target, static_cast<std::size_t>(n));
             }
             const std::string full(path);
             (*states)[full.size() > rootLength ? full.substr(rootLength) : "."] = state;
             return 0;
         },
         32, FTW_PHYS);
    return collected;
}

}  // namespace qf::test
