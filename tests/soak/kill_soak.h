#pragma once
// The kill soak: quillforge-batch killed (SIGKILL, or TerminateProcess on Windows) at
// random moments while it edits a corpus of many small files and a few large ones.
// After every kill each file must hold exactly its former or its new content, or get
// its former content back from the journal playback that the tool's next start runs;
// a later run completes the job.

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace qf::test {

struct CKillSoakOptions {
    std::string strBatchExe;        // the quillforge-batch to run
    int nKills = 300;               // kills to make (runs that end by themselves not counted)
    int nKillsPerJob = 4;           // kills into one job before a run completes it
    int nSmallFiles = 2000;
    int nLargeFiles = 3;
    std::size_t nLargeBytes = 8u << 20;
    unsigned nSeed = 1;
};

struct CKillSoakFigures {
    int nKills = 0;
    int nTornFiles = 0;        // files found half written after a kill
    int nRestoredFiles = 0;    // files the playback said it restored
    int nLostFiles = 0;        // files neither former nor new after the playback
    int nJobsCompleted = 0;    // runs that finished with every file new
    std::vector<std::string> problems;  // what went wrong, one line each
};

// Runs the soak in a temporary folder; XDG_STATE_HOME and XDG_CONFIG_HOME must
// already point at folders of the caller's (the tool keeps its journal there).
// 'progress' receives a line now and then, when given.
CKillSoakFigures RunKillSoak(const CKillSoakOptions& options, std::ostream* progress = nullptr);

}  // namespace qf::test
