// Makes the speed table's corpora from a fixed seed, so every run of the table meets
// the same bytes and names.
//
// Usage: speed_corpus small|dense|sparse|tree FOLDER
//   small   20,000 files of 3.5-4.5 KiB in 20 folders; about half hold the needle once
//   dense   4 files of 256 MiB with the needle every 0.9-1.1 KiB
//   sparse  4 files of 256 MiB with the needle once, in the middle
//   tree    10,000 folders and 190,020 empty files (200,020 entries), of which 72,146
//           end in .htm or .html in one letter case or another
// The needle is "needleNEEDLE" (12 bytes); the text around it is lower-case words, so
// it never appears by chance.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kNeedle = "needleNEEDLE";
constexpr std::size_t kLargeSize = std::size_t{256} << 20;

std::mt19937_64 g_random(20261217);

std::uint64_t Below(std::uint64_t bound) { return g_random() % bound; }

// 1 MiB of words and line breaks to cut the files' text from.
std::string MakePool() {
    std::string pool;
    pool.reserve(1 << 20);
    std::size_t line = 0;
    while (pool.size() < (1 << 20)) {
        const std::size_t word = 1 + Below(9);
        for (std::size_t i = 0; i < word; ++i) pool += static_cast<char>('a' + Below(26));
        line += word + 1;
        if (line > 60 + Below(20)) {
            pool += '\n';
            line = 0;
        } else {
            pool += ' ';
        }
    }
    return pool;
}

std::string_view Cut(const std::string& pool, std::size_t length) {
    return std::string_view(pool).substr(Below(pool.size() - length), length);
}

bool WriteFile(const std::string& path, std::string_view bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return close(fd) == 0 && done == bytes.size();
}

bool MakeSmall(const std::string& root, const std::string& pool) {
    std::size_t withNeedle = 0;
    for (int folder = 0; folder < 20; ++folder) {
        const std::string dir = root + "/s" + std::to_string(folder);
        if (mkdir(dir.c_str(), 0755) != 0) return false;
        for (int f = 0; f < 1000; ++f) {
            std::string text(Cut(pool, 3584 + Below(1024)));
            if (g_random() & 1) {
                text.insert(Below(text.size()), kNeedle);
                ++withNeedle;
            }
            if (!WriteFile(dir + "/f" + std::to_string(f) + ".txt", text)) return false;
        }
    }
    std::printf("20000 files, %zu with the needle\n", withNeedle);
    return true;
}

bool MakeLarge(const std::string& root, const std::string& pool, bool dense) {
    std::string text;
    text.reserve(kLargeSize + 4096);
    for (int n = 0; n < 4; ++n) {
        text.clear();
        std::size_t needles = 0;
        if (dense) {
            while (text.size() < kLargeSize) {
                text += Cut(pool, 900 + Below(225));
                text += kNeedle;
                ++needles;
            }
            // Cut at a needle's end, so that none is split.
            text.resize(text.rfind(kNeedle, kLargeSize - kNeedle.size()) + kNeedle.size());
            while (text.size() < kLargeSize) text += Cut(pool, std::min<std::size_t>(4096, kLargeSize - text.size()));
            --needles;
        } else {
            while (text.size() < kLargeSize) text += Cut(pool, std::min<std::size_t>(65536, kLargeSize - text.size()));
            text.replace(kLargeSize / 2, kNeedle.size(), kNeedle);
            needles = 1;
        }
        if (!WriteFile(root + "/large" + std::to_string(n) + ".txt", text)) return false;
        std::printf("large%d.txt: %zu bytes, %zu needles\n", n, text.size(), needles);
    }
    return true;
}

bool MakeTree(const std::string& root) {
    constexpr std::size_t kFolders = 10000, kFiles = 190020, kPages = 72146;
    static const char* const kPageSuffixes[] = {".htm", ".html", ".HTML", ".Htm"};
    static const char* const kOtherSuffixes[] = {".txt", ".css", ".js", ".png", ".htm.bak",
                                                 ".json", ".xhtml", ".html~"};
    std::vector<std::string> folders{root + "/"};
    for (std::size_t i = 1; i <= kFolders; ++i) {
        // Each folder below any one made before it: about ten levels deep at most
        // places, with wide folders near the root and narrow ones further down.
        const std::size_t parent = Below(folders.size());
        std::string folder = folders[parent] + "d" + std::to_string(i) + "/";
        if (mkdir(folder.c_str(), 0755) != 0) return false;
        folders.push_back(std::move(folder));
    }
    std::vector<bool> page(kFiles, false);
    for (std::size_t i = 0; i < kPages; ++i) page[i] = true;
    for (std::size_t i = kFiles - 1; i > 0; --i) {
        const std::size_t j = Below(i + 1);
        const bool t = page[i];
        page[i] = page[j];
        page[j] = t;
    }
    for (std::size_t i = 0; i < kFiles; ++i) {
        const char* suffix = page[i] ? kPageSuffixes[Below(4)] : kOtherSuffixes[Below(8)];
        const std::string path = folders[Below(folders.size())] + "p" + std::to_string(i) + suffix;
        if (!WriteFile(path, {})) return false;
    }
    std::printf("%zu folders, %zu files, %zu entries, %zu pages\n", kFolders, kFiles,
                kFolders + kFiles, kPages);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: speed_corpus small|dense|sparse|tree FOLDER\n");
        return 2;
    }
    const std::string kind = argv[1];
    const std::string root = argv[2];
    if (mkdir(root.c_str(), 0755) != 0) {
        std::perror(root.c_str());
        return 1;
    }
    bool made = false;
    if (kind == "tree") {
        made = MakeTree(root);
    } else {
        const std::string pool = MakePool();
        if (kind == "small") made = MakeSmall(root, pool);
        else if (kind == "dense") made = MakeLarge(root, pool, true);
        else if (kind == "sparse") made = MakeLarge(root, pool, false);
    }
    if (!made) std::fprintf(stderr, "speed_corpus: cannot make %s in %s\n", kind.c_str(), root.c_str());
    return made ? 0 : 1;
}
