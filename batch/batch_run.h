#pragma once
// One run of quillforge-batch from its parsed options to its exit status.

#include "batch/batch_options.h"

namespace qf {

// Exit statuses.
inline constexpr int kExitSuccess = 0;  // every outcome Unchanged or Updated
// A file Not found, Read only, Failed or not edited; a folder to search that is
// missing, unreadable or not a folder; a journal folder that cannot be written.
inline constexpr int kExitFileFailed = 1;
// A mistake on the command line, or no folder to search given or saved.
inline constexpr int kExitUsage = 2;

// Settles and checks the folder to search, plays back an interrupted run's journal
// (not in a dry run), gathers the files or takes the ones given, then lists them or
// edits them. Every file that ends in a problem gets a line
// "quillforge-batch: PATH: reason" on standard error. Writes the report, diffs, list and
// summary to standard output and everything else to standard error.
int RunBatch(const CBatchOptions& options);

// Flushes standard output and returns the exit status: 'status', or 1 where it was 0
// and writing standard output failed, which is then told once on standard error
// ("quillforge-batch: standard output: No space left on device"). A reader that went
// away is no such failure: it stops the run instead.
int FinishOutput(int status);

}  // namespace qf
