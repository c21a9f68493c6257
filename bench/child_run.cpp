/*
 * Lists and sizes the files of a tree, runs shell commands, and measures a piece of work in a
 * forked child. The child sends its result and peak memory back through a pipe, while the parent
 * takes the time.
 */
#include "bench/child_run.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <ftw.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace qf::bench {

std::vector<std::string> FilesUnder(const std::string& root) {
    // nftw takes a plain function pointer, so the lambda can't capture; it reaches the local list
    // through this static pointer. Two walks at once would therefore mix their results.
    static std::vector<std::string>* collected;
    std::vector<std::string> files;
    collected = &files;
    nftw(root.c_str(),
         [](const char* path, const struct stat*, int type, struct FTW*) {
             if (type == FTW_F) collected->emplace_back(path);
             return 0;
         },
         64, FTW_PHYS);
    std::sort(files.begin(), files.end());
    return files;
}

std::uint64_t BytesOf(const std::vector<std::string>& files) {
    std::uint64_t total = 0;
    struct stat st;
    // A file that can't be examined adds nothing to the total.
    for (const auto& f : files)
        if (stat(f.c_str(), &st) == 0) total += static_cast<std::uint64_t>(st.st_size);
    return total;
}

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

bool Installed(const std::string& program) {
    return Shell("command -v " + program + " > /dev/null 2>&1");
}

Measure RunInChild(const std::function<bool()>& work) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        const bool ok = work();
        struct rusage self {}, children {};
        getrusage(RUSAGE_SELF, &self);
        getrusage(RUSAGE_CHILDREN, &children);
        // The larger of two peaks, not their sum: RUSAGE_CHILDREN gives the largest single
        // descendant that has been waited for.
        const long peakKiB = std::max(self.ru_maxrss, children.ru_maxrss);
        const long report[2] = {ok ? 1 : 0, peakKiB};
        (void)!write(fds[1], report, sizeof report);
        // _exit skips exit handlers and the flushing of stdio buffers copied from the parent,
        // whose text would otherwise come out twice.
        _exit(0);
    }
    // Without this the read below would never see end of file if the child died before reporting.
    close(fds[1]);
    long report[2] = {0, 0};
    const bool got = read(fds[0], report, sizeof report) == sizeof report;
    close(fds[0]);
    int status = 0;
    // Reaps the child, so the time taken next includes its exit.
    waitpid(child, &status, 0);
    Measure m;
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.peakBytes = static_cast<std::size_t>(report[1]) * 1024;
    m.ok = got && report[0] == 1;
    return m;
}

bool WriteNulList(const std::string& path, const std::vector<std::string>& files) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // size() + 1 includes the string's terminating zero, which serves as the separator.
    for (const auto& file : files) std::fwrite(file.c_str(), 1, file.size() + 1, f);
    return std::fclose(f) == 0;
}

}  // namespace qf::bench
