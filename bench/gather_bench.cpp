// How fast the gather job lists a large tree, and quillforge-batch --list beside find,
// fd and rg --files on the same tree.
//
// Builds a tree of about 200,000 entries in a temporary folder (not timed), runs the
// gather job with "*.htm; *.html" and each command a few times on a warm cache, and
// prints the medians and what each listed. A command that is not installed is left
// out (bench/install-peers.sh installs fd and rg).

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

    // Each lists the same files: every regular file whose name ends in .htm or .html,
    // letters regardless of case, hidden ones included.
    struct CCommand {
        const char* name;
        std::string program;  // empty: ours, always there
        std::string line;
    };
    const std::string quoted = "'" + root + "'";
    const std::vector<CCommand> candidates = {
        {"qf-batch --list", "",
         std::string("XDG_STATE_HOME=") + quoted + ".state " + QF_BATCH_EXE + " --list -q -s -f " +
             quoted + " -t '*.htm; *.html'"},
        {"find", "find", "find " + quoted + " -type f \\( -iname '*.htm' -o -iname '*.html' \\)"},
        {"fd", "fdfind", "fdfind -u -t f -e htm -e html . " + quoted},
        {"rg --files", "rg", "rg --files -uu --iglob '*.htm' --iglob '*.html' " + quoted},
    };
    std::vector<CCommand> commands;
    for (const CCommand& command : candidates) {
        const std::string check = "command -v " + command.program + " > /dev/null 2>&1";
        if (command.program.empty() || std::system(check.c_str()) == 0)
            commands.push_back(command);
        else
            std::printf("%s is not installed: left out\n", command.program.c_str());
    }

    std::atomic<bool> cancel{false};
    const qf::CGatherInputs inputs{"*.htm; *.html", root, true, cancel};
    std::size_t gathered = 0;
    auto runJob = [&] {
        qf::bench::CBenchHost host;
        qf::GatherJob(host, inputs);
        gathered = host.files.size();
    };

    // Warm the cache, then take turns so that all see the same conditions.
    runJob();
    for (const CCommand& command : commands) (void)!std::system((command.line + " > /dev/null").c_str());
    std::vector<double> jobTimes;
    std::vector<std::vector<double>> times(commands.size());
    for (int i = 0; i < kRuns; ++i) {
        jobTimes.push_back(Seconds(runJob));
        for (std::size_t c = 0; c < commands.size(); ++c) {
            const std::string quiet = commands[c].line + " > /dev/null";
            times[c].push_back(Seconds([&] { return std::system(quiet.c_str()); }));
        }
    }
    const double job = Median(jobTimes);
    std::printf("%-16s %10s %12s %8s\n", "", "median ms", "entries/s", "files");
    std::printf("%-16s %10.1f %12.0f %8zu\n", "gather job", job * 1e3, entries / job, gathered);
    bool same = true;
    for (std::size_t c = 0; c < commands.size(); ++c) {
        const double median = Median(times[c]);
        const std::size_t listed = CountLines(commands[c].line);
        same = same && listed == gathered;
        std::printf("%-16s %10.1f %12.0f %8zu\n", commands[c].name, median * 1e3,
                    entries / median, listed);
    }
    std::printf("peak resident memory: %.1f MiB\n",
                static_cast<double>(qf::bench::PeakRssBytes()) / (1024.0 * 1024.0));
    qf::bench::RemoveTree(root.substr(0, root.size() - 1) + ".state/");

    if (!qf::bench::RemoveTree(root)) {
        std::fprintf(stderr, "could not remove all of %s\n", root.c_str());
        return 1;
    }
    return same ? 0 : 1;
}
