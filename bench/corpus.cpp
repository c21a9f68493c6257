/*
 * Builds folder trees filled with generated files, makes and removes temporary folders, and reads
 * the process's peak memory. Paths are joined by plain concatenation, so folder paths inside carry
 * a trailing "/", as does the one MakeTempFolder returns.
 */
#include "bench/corpus.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstdio>
#include <vector>

namespace qf::bench {
namespace {

bool WriteNewFile(const std::string& path, const std::string& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::size_t written = 0;
    // write may take fewer bytes than asked for, so the loop goes on from where it stopped.
    while (written < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    // close comes first in the condition so that the descriptor is released even after a short
    // write.
    return close(fd) == 0 && written == bytes.size();
}

}  // namespace

// The root must already exist. With 2 levels, 3 folders per level and 4 files per folder, 1 + 3 +
// 9 = 13 folders hold 52 files; nFolders is 12, as the root isn't counted. A failure leaves what
// was made so far on disk.
std::optional<CTreeCounts> MakeTree(const std::string& root, int levels, int foldersPerLevel,
                                    int filesPerFolder, const FileTextFn& nameFn,
                                    const FileTextFn& contentFn) {
    CTreeCounts made;
    // Level by level: every folder of one level, then the folders below them.
    std::vector<std::string> level{root.empty() || root.back() == '/' ? root : root + "/"};
    for (int depth = 0; depth <= levels; ++depth) {
        std::vector<std::string> next;
        for (const std::string& folder : level) {
            for (int f = 0; f < filesPerFolder; ++f) {
                // The running count numbers files across the whole tree, from 0, so name and
                // content can depend on it.
                if (!WriteNewFile(folder + nameFn(made.nFiles), contentFn(made.nFiles)))
                    return std::nullopt;
                ++made.nFiles;
            }
            // The deepest level gets files but no subfolders.
            if (depth == levels) continue;
            for (int d = 0; d < foldersPerLevel; ++d) {
                std::string sub = folder + "d" + std::to_string(d) + "/";
                if (mkdir(sub.c_str(), 0755) != 0) return std::nullopt;
                ++made.nFolders;
                next.push_back(std::move(sub));
            }
        }
        level = std::move(next);
    }
    return made;
}

std::string MakeTempFolder(std::string_view prefix) {
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/";
    templ += prefix;
    templ += "XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable, zero-terminated copy.
    std::vector<char> buffer(templ.begin(), templ.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) return {};
    return std::string(buffer.data()) + "/";
}

bool RemoveTree(const std::string& path) {
    // FTW_DEPTH visits contents before their folder, since only an empty folder can be removed;
    // FTW_PHYS removes links themselves and leaves their targets alone.
    nftw(path.c_str(),
         [](const char* entry, const struct stat*, int, struct FTW*) {
             std::remove(entry);
             return 0;  // go on with the rest
         },
         64, FTW_DEPTH | FTW_PHYS);
    struct stat st;
    // Success means that the path is gone, so a path that never existed also gives true.
    return lstat(path.c_str(), &st) != 0;
}

// The peak covers the process's whole life and never falls, so a later measurement includes
// earlier work.
std::size_t PeakRssBytes() {
    struct rusage usage {};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
    return static_cast<std::size_t>(usage.ru_maxrss) * 1024;  // reported in KiB
}

}  // namespace qf::bench
