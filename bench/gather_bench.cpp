// How fast the gather job lists a large tree, against find(1) on the same tree.
//
// Builds a tree of about 200,000 entries in a temporary folder (not timed), runs the
// gather job with "*.htm; *.html" and the equivalent find command a few times each
// on a warm cache, and prints the medians.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_host.h"
#include "bench/corpus.h"
#include "selection/gather_job.h"

namespace {

using qf::bench::CTreeCounts;

// One file in five is a page, in both spellings and both letter cases.
std::string FileName(std::size_t n) {
    static const char* const kSuffixes[] = {".htm", ".txt", ".HTML", ".css", ".js",
                                            ".html", ".png", ".htm.bak", ".Htm", ".json"};
    return "file" + std::to_string(n) + kSuffixes[n % 10];
}

template <typename Fn>
double Seconds(Fn&& fn) {
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    const std::size_t mid = samples.size() / 2;
    return samples.size() % 2 ? samples[mid] : (samples[mid - 1] + samples[mid]) / 2;
}

std::size_t CountLines(const std::string& command) {
    std::size_t lines = 0;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        for (int c; (c = std::fgetc(pipe)) != EOF;)
            if (c == '\n') ++lines;
        pclose(pipe);
    }
    return lines;
}

}  // namespace

int main() {
    constexpr int kRuns = 7;
    const std::string root = qf::bench::MakeTempFolder("qf-gather-bench-");
    if (root.empty()) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }
    // 4 levels of 8 subfolders, 42 files in each folder: 4,680 folders and 196,602 files.
    const auto counts = qf::bench::MakeTree(root, 4, 8, 42, FileName,
                                            [](std::size_t) { return std::string(); });
    if (!counts) {
        std::fprintf(stderr, "cannot build the tree in %s\n", root.c_str());
        qf::bench::RemoveTree(root);
        return 1;
    }
    const double entries = static_cast<double>(counts->Entries());
    std::printf("tree: %zu folders, %zu files, %zu entries in %s\n", counts->nFolders,
                counts->nFiles, counts->Entries(), root.c_str());

    const std::string findCommand = "find '" + root +
                                    "' -type f \\( -iname '*.htm' -o -iname '*.html' \\)";
    const std::string findQuiet = findCommand + " > /dev/null";

    std::atomic<bool> cancel{false};
    const qf::CGatherInputs inputs{"*.htm; *.html", root, true, cancel};
    std::size_t gathered = 0;
    auto runJob = [&] {
        qf::bench::CBenchHost host;
        qf::GatherJob(host, inputs);
        gathered = host.files.size();
    };
    auto runFind = [&] { return std::system(findQuiet.c_str()); };

    // Warm the cache, then alternate the two so that both see the same conditions.
    runJob();
    runFind();
    std::vector<double> jobTimes, findTimes;
    for (int i = 0; i < kRuns; ++i) {
        jobTimes.push_back(Seconds(runJob));
        findTimes.push_back(Seconds(runFind));
    }
    const double job = Median(jobTimes), find = Median(findTimes);
    const std::size_t found = CountLines(findCommand);

    std::printf("gather job: %.1f ms median of %d, %.0f entries/s, %zu files gathered\n",
                job * 1e3, kRuns, entries / job, gathered);
    std::printf("find:       %.1f ms median of %d, %.0f entries/s, %zu files listed\n",
                find * 1e3, kRuns, entries / find, found);
    std::printf("gather job is %.2fx as fast as find\n", find / job);
    std::printf("peak resident memory: %.1f MiB\n",
                static_cast<double>(qf::bench::PeakRssBytes()) / (1024.0 * 1024.0));

    if (!qf::bench::RemoveTree(root)) {
        std::fprintf(stderr, "could not remove all of %s\n", root.c_str());
        return 1;
    }
    return gathered == found ? 0 : 1;
}
