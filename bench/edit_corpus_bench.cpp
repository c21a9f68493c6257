// The window's edit job and quillforge-batch over two corpora, beside sed -i, perl -pi
// and sd on identical copies:
//   small: about 20,000 files of about 4 KiB in a three-level tree, half of them
//          holding the search text a few times;
//   large: 4 files of 256 MiB, the search text every 6 KiB or so;
//   sparse: 4 files of 256 MiB, each with one word to change, of the same length.
// Each tool runs in a child process on a fresh copy of the corpus (copied outside the
// timed part), and every tool gets the same file list; the figures are the best wall
// time of a few runs, files/s, MB/s of input, the child's peak memory, and how many
// times as fast as the fastest peer the tool was. Every result is compared with the
// edit job's, byte for byte. A peer that is not installed is left out
// (bench/install-peers.sh installs them). "job file" and "batch file" are the edit job
// and the batch tool with each file's own line breaks.
//
// Usage: edit_corpus_bench [small|large|sparse|all] (default all). Files go to $TMPDIR.

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_host.h"
#include "bench/child_run.h"
#include "bench/corpus.h"
#include "engine/criterion.h"
#include "engine/edit_job.h"

namespace {

using namespace qf;

constexpr const char* kText = "needle-text";
constexpr const char* kReplacement = "replacement-text";
constexpr const char* kSameLength = "changed-txt";

// About 4 KiB of text lines; with 'needles', the search text three times.
std::string SmallFileContent(std::size_t number, bool needles) {
    std::string text;
    const std::string line = "Line of ordinary text in file " + std::to_string(number) +
                             ", nothing to see here at all.\n";
    for (int i = 0; text.size() < 4096 - line.size(); ++i) {
        text += line;
        if (needles && i % 16 == 5) text += std::string(kText) + " stands here.\n";
    }
    return text;
}

std::string LargeFileContent(std::size_t size) {
    std::string block;
    for (int i = 0; i < 60; ++i) block += "Ordinary text line for a large file, and more words.\n";
    const std::string withNeedle = block + kText + "\n";
    std::string text;
    text.reserve(size + withNeedle.size());
    for (std::size_t n = 0; text.size() < size; ++n) text += (n % 2) ? withNeedle : block;
    text.resize(size);
    return text;
}

// A large file without the search text but for one occurrence in its middle.
std::string SparseFileContent(std::size_t size) {
    std::string text = LargeFileContent(size);
    for (std::size_t at = text.find(kText); at != std::string::npos; at = text.find(kText, at))
        text.replace(at, std::strlen(kText), std::strlen(kText), '-');
    text.replace(size / 2, std::strlen(kText), kText);
    return text;
}

using bench::BytesOf;
using bench::FilesUnder;
using bench::Installed;
using bench::Measure;
using bench::Quoted;
using bench::RunInChild;
using bench::Shell;

struct Tool {
    const char* name;
    bool bPeer;  // one of the tools the batch tool is measured against
    // Edits every file of the copy at 'root', whose files are listed in 'listFile'
    // (NUL-separated) and 'files'.
    std::function<bool(const std::string& root, const std::string& listFile,
                       const std::vector<std::string>& files)>
        run;
};

// The window's edit job over the files, with the given line-break choice.
Tool EditJobTool(const char* name, const std::string& journalFolder, const std::string& replacement,
                 LineBreaks lineBreaks) {
    return {name, false,
            [journalFolder, replacement, lineBreaks](const std::string&, const std::string&,
                                                     const std::vector<std::string>& files) {
                bench::CBenchHost host;
                CEditJobLists lists;
                lists.files = files;
                lists.criteria.push_back({CriterionKind::Replace, kText, replacement});
                EditJob(host, {false, journalFolder, 0, {}, lineBreaks}, std::move(lists));
                return true;
            }};
}

// quillforge-batch over the file list, with these options besides the replacement.
Tool BatchTool(const char* name, const std::string& scratch, const std::string& replacement,
               const std::string& options) {
    return {name, false,
            [scratch, replacement, options](const std::string&, const std::string& list,
                                            const std::vector<std::string>&) {
                return Shell("XDG_STATE_HOME=" + Quoted(scratch + "state") + " " + QF_BATCH_EXE +
                             " -q" + options + " --files-from " + Quoted(list) + " -0 --replace " +
                             kText + " " + replacement + " > /dev/null");
            }};
}

std::vector<Tool> Tools(const std::string& scratch, const std::string& replacement) {
    const std::string journalFolder = scratch + "state/quillforge/";
    std::vector<Tool> tools = {
        EditJobTool("edit job", journalFolder, replacement, LineBreaks::CrLf),
        BatchTool("qf-batch", scratch, replacement, ""),
        // The same with each file's own line breaks (the same bytes for this search text).
        EditJobTool("job file", journalFolder, replacement, LineBreaks::File),
        BatchTool("batch file", scratch, replacement, " --line-breaks file"),
        // What keeping the run for undo costs: the same run keeping nothing.
        BatchTool("qf-no-undo", scratch, replacement, " --no-undo"),
        // What flushing every journal entry and file to the disk costs.
        BatchTool("qf-durable", scratch, replacement, " --durable"),
        {"sed -i", true,
         [replacement](const std::string&, const std::string& list, const std::vector<std::string>&) {
             return Shell("xargs -0 sed -i 's/" + std::string(kText) + "/" + replacement +
                          "/g' < " + Quoted(list));
         }},
        {"perl -pi", true,
         [replacement](const std::string&, const std::string& list, const std::vector<std::string>&) {
             return Shell("xargs -0 perl -pi -e 's/" + std::string(kText) + "/" + replacement +
                          "/g' < " + Quoted(list));
         }},
    };
    if (Installed("sd")) {
        tools.push_back({"sd", true,
                         [replacement](const std::string&, const std::string& list,
                                       const std::vector<std::string>&) {
                             return Shell("xargs -0 sd -s " + std::string(kText) + " " +
                                          replacement + " < " + Quoted(list));
                         }});
    } else {
        std::printf("sd is not installed: left out (bench/install-peers.sh)\n");
    }
    return tools;
}

// How long quillforge-batch --undo takes to put back a whole run of the batch tool over
// the corpus, checked against the master byte for byte.
void TimeUndo(const std::string& scratch, const std::string& master, const std::string& replacement) {
    const std::string copy = scratch + "copy";
    const std::string state = "XDG_STATE_HOME=" + Quoted(scratch + "undo-state") + " ";
    Shell("rm -rf " + Quoted(copy) + " " + Quoted(scratch + "undo-state") + " && cp -a " +
          Quoted(master) + " " + Quoted(copy));
    Shell(state + QF_BATCH_EXE + " -q -s -f " + Quoted(copy) + " -t '*' --replace " + kText + " " +
          replacement + " > /dev/null");
    Shell("sync");
    const Measure m = RunInChild([&] { return Shell(state + QF_BATCH_EXE + " -q --undo > /dev/null"); });
    const bool same = Shell("diff -rq " + Quoted(master) + " " + Quoted(copy) + " > /dev/null");
    std::printf("undo of the qf-batch run: %.3f s, peak %.1f MiB, %s\n", m.seconds,
                static_cast<double>(m.peakBytes) / (1 << 20),
                m.ok && same ? "every file back byte for byte" : "FAILED to give the files back");
    Shell("rm -rf " + Quoted(copy) + " " + Quoted(scratch + "undo-state"));
}

void RunCorpus(const char* title, const std::string& scratch, const std::string& master,
               int runs, const std::string& replacement = kReplacement) {
    const std::vector<Tool> tools = Tools(scratch, replacement);
    const std::size_t fileCount = FilesUnder(master).size();
    const std::uint64_t bytes = BytesOf(FilesUnder(master));
    std::printf("\n%s: %zu files, %.1f MB\n", title, fileCount, static_cast<double>(bytes) / 1e6);

    const std::string reference = scratch + "reference";
    std::vector<Measure> best(tools.size());
    for (std::size_t t = 0; t < tools.size(); ++t) {
        best[t].seconds = 1e30;
        const std::string copy = scratch + "copy";
        for (int r = 0; r < runs; ++r) {
            Shell("rm -rf " + Quoted(copy) + " && cp -a " + Quoted(master) + " " + Quoted(copy));
            std::vector<std::string> files = FilesUnder(copy);
            const std::string list = scratch + "list";
            bench::WriteNulList(list, files);
            Shell("sync");
            const Measure m = RunInChild([&] { return tools[t].run(copy, list, files); });
            if (!m.ok) std::printf("%s failed\n", tools[t].name);
            if (m.seconds < best[t].seconds) best[t] = m;
        }
        if (t == 0) {
            Shell("rm -rf " + Quoted(reference) + " && mv " + Quoted(copy) + " " +
                  Quoted(reference));
        } else if (!Shell("diff -rq " + Quoted(reference) + " " + Quoted(copy) + " > /dev/null")) {
            std::printf("  (%s left different bytes from the edit job)\n", tools[t].name);
        }
    }

    double fastestPeer = 1e30;
    for (std::size_t t = 0; t < tools.size(); ++t)
        if (tools[t].bPeer) fastestPeer = std::min(fastestPeer, best[t].seconds);
    std::printf("%-10s %9s %10s %9s %10s %16s\n", "tool", "wall s", "files/s", "MB/s",
                "peak MiB", "x fastest peer");
    for (std::size_t t = 0; t < tools.size(); ++t) {
        std::printf("%-10s %9.3f %10.0f %9.1f %10.1f %15.2fx\n", tools[t].name, best[t].seconds,
                    static_cast<double>(fileCount) / best[t].seconds,
                    static_cast<double>(bytes) / 1e6 / best[t].seconds,
                    static_cast<double>(best[t].peakBytes) / (1 << 20),
                    fastestPeer / best[t].seconds);
    }
    Shell("rm -rf " + Quoted(scratch + "copy") + " " + Quoted(reference));
    TimeUndo(scratch, master, replacement);
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::string which = argc > 1 ? argv[1] : "all";
    const std::string scratch = bench::MakeTempFolder("qf-edit-bench-");
    if (scratch.empty()) {
        std::fprintf(stderr, "cannot make a folder in $TMPDIR\n");
        return 1;
    }
    if (which == "small" || which == "all") {
        const std::string master = scratch + "small/";
        mkdir(master.c_str(), 0755);
        // 1,111 folders (10, 100, 1,000 on three levels, and the root) of 18 files.
        const auto made = bench::MakeTree(
            master, 3, 10, 18, [](std::size_t n) { return "page" + std::to_string(n) + ".htm"; },
            [](std::size_t n) { return SmallFileContent(n, n % 2 == 0); });
        if (!made) return 1;
        RunCorpus("small files", scratch, master, 3);
        bench::RemoveTree(master);
    }
    if (which == "large" || which == "all") {
        const std::string master = scratch + "large/";
        mkdir(master.c_str(), 0755);
        const auto made = bench::MakeTree(
            master, 0, 0, 4, [](std::size_t n) { return "large" + std::to_string(n) + ".txt"; },
            [](std::size_t) { return LargeFileContent(std::size_t{256} << 20); });
        if (!made) return 1;
        RunCorpus("large files", scratch, master, 2);
        bench::RemoveTree(master);
    }
    if (which == "sparse" || which == "all") {
        const std::string master = scratch + "sparse/";
        mkdir(master.c_str(), 0755);
        const auto made = bench::MakeTree(
            master, 0, 0, 4, [](std::size_t n) { return "sparse" + std::to_string(n) + ".txt"; },
            [](std::size_t) { return SparseFileContent(std::size_t{256} << 20); });
        if (!made) return 1;
        RunCorpus("one changed word in large files", scratch, master, 2, kSameLength);
        bench::RemoveTree(master);
    }
    bench::RemoveTree(scratch);
    return 0;
}
