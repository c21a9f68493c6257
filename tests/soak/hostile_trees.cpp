/*
 * Builds folder trees that are awkward to walk and runs the gather job on them through a recording
 * host. Each builder creates its entries below the root and returns the paths the job must list,
 * so layout and expectation stay side by side. The table pairs builders with names and, where
 * ordinary removal cannot reach an entry, with a cleanup that has to run while the root still
 * exists. The gather runner can raise the cancel flag from inside the host's request hook, which
 * ties the cancel to an exact file count instead of to a timer.
 */
#include "tests/soak/hostile_trees.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>

#include "selection/gather_job.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_folder.h"

namespace qf::test {
namespace {

// A failed link leaves a folder with a telling name and does not stop the builder; the tree then
// simply lacks the link.
void Link(const std::string& target, const std::string& at) {
    if (symlink(target.c_str(), at.c_str()) != 0) MakeFolder(at + " (link failed)");
}

// All three links lead back to a folder that is already on the way down, so they must add nothing:
// a/self/f.txt, for one, is not expected.
std::vector<std::string> LinkLoop(const std::string& root) {
    MakeFolder(root + "a");
    WriteFile(root + "a/f.txt", "");
    WriteFile(root + "top.txt", "");
    Link("..", root + "a/up");       // back to the root
    Link(".", root + "a/self");      // to itself
    Link(root + "a", root + "a/abs");  // to itself, absolute
    return {root + "top.txt", root + "a/f.txt"};
}

// Unlike a loop, a second way into a folder counts: the one file is expected three times, under
// real, l1 and l2. A gather that skipped every folder it had seen before would fail here.
std::vector<std::string> TwoLinksToOneFolder(const std::string& root) {
    MakeFolder(root + "real");
    WriteFile(root + "real/f.txt", "");
    Link("real", root + "l1");
    Link(root + "real", root + "l2");
    return {root + "real/f.txt", root + "l1/f.txt", root + "l2/f.txt"};
}

// Mode 0 takes every permission; root may read the folder all the same, and then its
// file is listed, as for anyone who may.
std::vector<std::string> UnreadableFolder(const std::string& root) {
    MakeFolder(root + "locked");
    WriteFile(root + "locked/f.txt", "");
    MakeFolder(root + "open");
    WriteFile(root + "open/g.txt", "");
    WriteFile(root + "open/h.txt", "");
    // Comes after the file is written, since mode 0 would keep an ordinary user from creating it.
    // The check below asks for both rights because listing names needs read and reaching the
    // entries needs search permission.
    chmod((root + "locked").c_str(), 0);
    std::vector<std::string> expected = {root + "open/g.txt", root + "open/h.txt"};
    if (access((root + "locked").c_str(), R_OK | X_OK) == 0) expected.push_back(root + "locked/f.txt");
    return expected;
}

std::vector<std::string> NewlineInName(const std::string& root) {
    MakeFolder(root + "line\nbreak");
    WriteFile(root + "line\nbreak/a\nb.txt", "");
    WriteFile(root + "\n.txt", "");
    return {root + "line\nbreak/a\nb.txt", root + "\n.txt"};
}

// 0xE9 opens a three-byte sequence that never follows, 0xFF and 0xFE occur nowhere in UTF-8, and
// 0xC3 needs a continuation byte where "(" stands.
std::vector<std::string> NotUtf8Names(const std::string& root) {
    MakeFolder(root + "caf\xe9");
    WriteFile(root + "caf\xe9/\xff\xfe.txt", "");
    WriteFile(root + "\xc3(.txt", "");
    return {root + "caf\xe9/\xff\xfe.txt", root + "\xc3(.txt"};
}

// Folders of 250-byte names until the path passes 4,000 bytes; its file is listed. One
// level deeper the path passes the platform's limit (4,096 bytes), where nothing can
// be opened by its path: the job ends there without listing it.
const std::string kLongName(250, 'd');

// With make false it only computes the path, so the cleanup arrives at the same folder the builder
// made.
std::string LongPathFolder(const std::string& root, bool make) {
    std::string path = root;
    // Each pass adds 251 bytes. From a root of 20 bytes, 15 passes give 3,785; the last name then
    // takes 225 bytes and a slash, 4,011 in all. The loop stops at 4,000 or less for such a root,
    // so the subtraction below cannot wrap.
    while (path.size() < 4000 - kLongName.size()) {
        path += kLongName + "/";
        if (make) MakeFolder(path);
    }
    path += std::string(4010 - path.size(), 'e') + "/";
    if (make) MakeFolder(path);
    return path;
}

std::vector<std::string> LongPath(const std::string& root) {
    const std::string& name = kLongName;
    const std::string path = LongPathFolder(root, true);
    WriteFile(path + "f.txt", "");
    WriteFile(root + "short.txt", "");
    // The next folder would have a path of over 4,260 bytes, so it is made relative to an open
    // descriptor, which the path limit does not touch.
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0 && mkdirat(fd, name.c_str(), 0755) == 0) {
        const int deeper = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        if (deeper >= 0) {
            close(openat(deeper, "beyond.txt", O_WRONLY | O_CREAT, 0644));
            close(deeper);
        }
    }
    if (fd >= 0) close(fd);
    return {root + "short.txt", path + "f.txt"};
}

// Works from the inside out, since AT_REMOVEDIR takes only an empty folder. What remains is within
// reach of its path again.
void RemoveBeyondLimit(const std::string& root) {
    const int fd = open(LongPathFolder(root, false).c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    const int deeper = openat(fd, kLongName.c_str(), O_RDONLY | O_DIRECTORY);
    if (deeper >= 0) {
        unlinkat(deeper, "beyond.txt", 0);
        close(deeper);
    }
    unlinkat(fd, kLongName.c_str(), AT_REMOVEDIR);
    close(fd);
}

}  // namespace

const std::vector<CHostileTree>& HostileTrees() {
    static const std::vector<CHostileTree> trees = {
        {"LinkLoop", LinkLoop},
        {"TwoLinksToOneFolder", TwoLinksToOneFolder},
        {"UnreadableFolder", UnreadableFolder},
        {"NewlineInName", NewlineInName},
        {"NotUtf8Names", NotUtf8Names},
        {"LongPath", LongPath, RemoveBeyondLimit},
    };
    return trees;
}

std::vector<std::string> MakeWideFolder(const std::string& root, int count) {
    const std::string folder = root + "wide/";
    MakeFolder(folder);
    std::vector<std::string> files;
    files.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        files.push_back(folder + "file" + std::to_string(i) + ".txt");
        // Closed at once, so a wide folder does not use up the process's file descriptors.
        close(open(files.back().c_str(), O_WRONLY | O_CREAT, 0644));
    }
    return files;
}

CGatherRun RunGather(const std::string& root, int cancelAtFile) {
    using Clock = std::chrono::steady_clock;
    std::atomic<bool> cancel{false};
    CRecordingHost host;
    CGatherRun run;
    Clock::time_point cancelledAt;
    std::size_t requestsAtCancel = 0;
    int inserts = 0;
    // The flag is tested first, so a request that arrives after the cancel is recorded as such and
    // cannot set the time again.
    host.onRequest = [&](const std::string& request) {
        if (cancel) {
            run.bRequestsAfterCancel = true;
            return;
        }
        // Only inserts are counted, and with cancelAtFile 0 the flag is never set.
        if (cancelAtFile > 0 && request.starts_with("insert ") && ++inserts == cancelAtFile) {
            cancel = true;
            cancelledAt = Clock::now();
            // If the log holds 10 entries here, the current request makes it 11; a final size of
            // 12 or more means the job went on asking.
            requestsAtCancel = host.log.size();
        }
    };
    const Clock::time_point start = Clock::now();
    GatherJob(host, {"*.*", root, true, cancel});
    const Clock::time_point end = Clock::now();
    run.dSeconds = std::chrono::duration<double>(end - start).count();
    if (cancel) run.dCancelSeconds = std::chrono::duration<double>(end - cancelledAt).count();
    // The request during which the flag was set is itself logged after the hook.
    if (cancel && host.log.size() > requestsAtCancel + 1) run.bRequestsAfterCancel = true;
    run.files = host.files;
    return run;
}

}  // namespace qf::test
