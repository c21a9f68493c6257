// Criteria with options through quillforge-batch, beside sd, perl -pi and sed -E -i on
// identical copies, outputs compared byte for byte with the batch tool's:
//   small: about 20,000 files of about 4 KiB (ASCII, so that every tool's \w agrees);
//   large: 4 files of 256 MiB of the same lines;
//   hang:  a 64 MiB file of "a" and four patterns that make a backtracking engine take
//          exponential time, beside one plain scan of the file; perl is stopped after
//          60 s.
// Cases: a pattern with a literal prefix (colou?r -> color), a pattern with captures
// ((\w+)@(\w+)\.com -> $2 at $1), and a plain text with Match case on and off. Every
// tool runs once a round, in turn, on a fresh copy (made and synced outside the timed
// region); the figures are each tool's median wall time of 3 rounds, MB/s, the child's
// peak memory, and how many times as fast as the fastest peer. The nested patterns are
// timed once each, beside the best of two plain scans. A peer that is not installed is
// left out (bench/install-peers.sh).
//
// Usage: pattern_bench [small|large|hang|all] (default all). Files go to $TMPDIR.

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/child_run.h"
#include "bench/corpus.h"

namespace {

using namespace qf::bench;

// Lines with words to change in some of them, in both cases, and mail addresses.
std::string Lines(std::size_t number, std::size_t size) {
    std::string text;
    for (std::size_t i = 0; text.size() < size; ++i) {
        text += "Line " + std::to_string(i) + " of text " + std::to_string(number);
        switch (i % 12) {
            case 3: text += ", the colour of it"; break;
            case 5: text += ", mail ann" + std::to_string(i % 97) + "@example.com now"; break;
            case 7: text += ", the Colour and the color"; break;
            case 9: text += ", nothing here but words"; break;
            default: break;
        }
        text += ".\n";
    }
    text.resize(size);
    return text;
}

struct CPeer {
    const char* name;
    const char* program;  // what must be installed
    std::string command;  // run with the NUL-separated file list on standard input
};

struct CCase {
    const char* title;
    std::string qfOptions;  // quillforge-batch's edit options
    std::vector<CPeer> peers;
};

std::vector<CCase> Cases() {
    return {
        {"pattern with a literal prefix: colou?r -> color",
         "-E --replace 'colou?r' color",
         {{"sd", "sd", "xargs -0 sd 'colou?r' color"},
          {"perl -pi", "perl", "xargs -0 perl -pi -e 's/colou?r/color/g'"},
          {"sed -E -i", "sed", "xargs -0 sed -E -i 's/colou?r/color/g'"}}},
        {"pattern with captures: (\\w+)@(\\w+)\\.com -> $2 at $1",
         "-E --replace '(\\w+)@(\\w+)\\.com' '$2 at $1'",
         {{"sd", "sd", "xargs -0 sd '(\\w+)@(\\w+)\\.com' '$2 at $1'"},
          {"perl -pi", "perl", "xargs -0 perl -pi -e 's/(\\w+)@(\\w+)\\.com/$2 at $1/g'"},
          {"sed -E -i", "sed", "xargs -0 sed -E -i 's/(\\w+)@(\\w+)\\.com/\\2 at \\1/g'"}}},
        {"plain text, Match case on: colour -> color",
         "--replace colour color",
         {{"sd -s", "sd", "xargs -0 sd -s colour color"},
          {"perl -pi", "perl", "xargs -0 perl -pi -e 's/colour/color/g'"}}},
        {"plain text, Match case off: colour -> color",
         "-i --replace colour color",
         {{"sd -s -f i", "sd", "xargs -0 sd -s -f i colour color"},
          {"perl -pi", "perl", "xargs -0 perl -pi -e 's/colour/color/gi'"}}},
    };
}

// Runs 'command' once over a fresh copy of 'master', left in 'scratch'/copy.
Measure RunOnce(const std::string& scratch, const std::string& master, const std::string& command) {
    const std::string copy = scratch + "copy";
    Shell("rm -rf " + Quoted(copy) + " && cp -a " + Quoted(master) + " " + Quoted(copy));
    const std::string list = scratch + "list";
    WriteNulList(list, FilesUnder(copy));
    Shell("sync");
    const Measure m = RunInChild([&] { return Shell(command + " < " + Quoted(list)); });
    if (!m.ok) std::printf("  (%s failed)\n", command.c_str());
    return m;
}

// The best of a few runs: for the scan the nested patterns are set beside.
Measure Best(const std::string& scratch, const std::string& master, const std::string& command,
             int runs) {
    Measure best;
    best.seconds = 1e30;
    for (int r = 0; r < runs; ++r) {
        const Measure m = RunOnce(scratch, master, command);
        if (m.seconds < best.seconds) best = m;
    }
    return best;
}

// The median run by wall time (of an odd number, the middle one).
Measure Median(std::vector<Measure> runs) {
    std::sort(runs.begin(), runs.end(),
              [](const Measure& a, const Measure& b) { return a.seconds < b.seconds; });
    return runs[runs.size() / 2];
}

// Every tool once a round, in turn, for 'rounds' rounds; each tool's median. The batch
// tool keeps its runs for undo (in a state folder of its own), as a user's run does.
void RunCorpus(const char* title, const std::string& scratch, const std::string& master, int rounds) {
    const std::vector<std::string> files = FilesUnder(master);
    const double megabytes = static_cast<double>(BytesOf(files)) / 1e6;
    std::printf("\n%s: %zu files, %.1f MB; medians of %d rounds\n", title, files.size(), megabytes,
                rounds);
    const std::string batch = "XDG_STATE_HOME=" + Quoted(scratch + "state") + " xargs -0 " +
                              QF_BATCH_EXE + " -q ";
    const std::string reference = scratch + "reference";
    for (const CCase& c : Cases()) {
        std::printf("%s\n", c.title);
        std::vector<std::pair<std::string, std::string>> tools{
            {"qf-batch", batch + c.qfOptions + " -- > /dev/null"}};
        for (const CPeer& peer : c.peers) {
            if (Installed(peer.program))
                tools.emplace_back(peer.name, peer.command);
            else
                std::printf("  %s is not installed: left out (bench/install-peers.sh)\n", peer.program);
        }
        std::vector<std::vector<Measure>> runs(tools.size());
        std::vector<bool> differs(tools.size(), false);
        for (int r = 0; r < rounds; ++r) {
            for (std::size_t t = 0; t < tools.size(); ++t) {
                runs[t].push_back(RunOnce(scratch, master, tools[t].second));
                if (t == 0 && r == 0) {
                    Shell("rm -rf " + Quoted(reference) + " && mv " + Quoted(scratch + "copy") + " " +
                          Quoted(reference));
                } else if (!Shell("diff -rq " + Quoted(reference) + " " + Quoted(scratch + "copy") +
                                  " > /dev/null")) {
                    differs[t] = true;
                }
            }
        }
        double fastestPeer = 1e30;
        std::vector<Measure> medians;
        for (std::size_t t = 0; t < tools.size(); ++t) {
            medians.push_back(Median(runs[t]));
            if (t > 0) fastestPeer = std::min(fastestPeer, medians.back().seconds);
            if (differs[t]) std::printf("  (%s left different bytes from qf-batch)\n", tools[t].first.c_str());
        }
        std::printf("  %-12s %9s %9s %10s %16s\n", "tool", "wall s", "MB/s", "peak MiB", "x fastest peer");
        for (std::size_t t = 0; t < tools.size(); ++t) {
            const Measure& m = medians[t];
            std::printf("  %-12s %9.3f %9.1f %10.1f %15.2fx\n", tools[t].first.c_str(), m.seconds,
                        megabytes / m.seconds, static_cast<double>(m.peakBytes) / (1 << 20),
                        fastestPeer / m.seconds);
        }
    }
    Shell("rm -rf " + Quoted(scratch + "copy") + " " + Quoted(reference));
}

// Patterns that nest repetitions, over 64 MiB of "a" on one line.
void RunNoHang(const std::string& scratch) {
    const std::string master = scratch + "hang/";
    mkdir(master.c_str(), 0755);
    if (!MakeTree(master, 0, 0, 1, [](std::size_t) { return std::string("a.txt"); },
                  [](std::size_t) { return std::string(std::size_t{64} << 20, 'a'); }))
        return;
    std::printf("\nnested repetitions over 64 MiB of \"a\" on one line\n");
    const std::string batch = "XDG_STATE_HOME=" + Quoted(scratch + "state") + " xargs -0 " +
                              QF_BATCH_EXE + " -q --no-undo ";
    const Measure scan = Best(scratch, master, batch + "--replace b c -- > /dev/null", 2);
    std::printf("  %-12s %-10s %9.3f s, peak %.1f MiB\n", "plain scan", "b", scan.seconds,
                static_cast<double>(scan.peakBytes) / (1 << 20));
    for (const char* pattern : {"(a+)+$", "(a|aa)+b", "(.*)*x", "(x+x+)+y"}) {
        const std::string quoted = Quoted(pattern);
        const Measure m =
            Best(scratch, master, batch + "-E --replace " + quoted + " '!' -- > /dev/null", 1);
        std::printf("  %-12s %-10s %9.3f s, peak %.1f MiB\n", "qf-batch", pattern, m.seconds,
                    static_cast<double>(m.peakBytes) / (1 << 20));
        const Measure perl = Best(
            scratch, master,
            "xargs -0 timeout 60 perl -pi -e 's/" + std::string(pattern) + "/!/g'", 1);
        if (perl.ok)
            std::printf("  %-12s %-10s %9.3f s\n", "perl -pi", pattern, perl.seconds);
        else
            std::printf("  %-12s %-10s stopped after 60 s\n", "perl -pi", pattern);
    }
    RemoveTree(master);
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::string which = argc > 1 ? argv[1] : "all";
    const std::string scratch = MakeTempFolder("qf-pattern-bench-");
    if (scratch.empty()) {
        std::fprintf(stderr, "cannot make a folder in $TMPDIR\n");
        return 1;
    }
    if (which == "small" || which == "all") {
        const std::string master = scratch + "small/";
        mkdir(master.c_str(), 0755);
        if (!MakeTree(master, 3, 10, 18, [](std::size_t n) { return "page" + std::to_string(n) + ".htm"; },
                      [](std::size_t n) { return Lines(n, 4096); }))
            return 1;
        RunCorpus("small files", scratch, master, 3);
        RemoveTree(master);
    }
    if (which == "large" || which == "all") {
        const std::string master = scratch + "large/";
        mkdir(master.c_str(), 0755);
        if (!MakeTree(master, 0, 0, 4, [](std::size_t n) { return "large" + std::to_string(n) + ".txt"; },
                      [](std::size_t n) { return Lines(n, std::size_t{256} << 20); }))
            return 1;
        RunCorpus("large files", scratch, master, 3);
        RemoveTree(master);
    }
    if (which == "hang" || which == "all") RunNoHang(scratch);
    RemoveTree(scratch);
    return 0;
}
