#pragma once
// One run of quillforge-batch from its parsed options to its exit status.

#include "batch/batch_options.h"

namespace qf {

// Exit statuses.
inline constexpr int kExitSuccess = 0;  // every outcome Unchanged or Updated
inline constexpr int kExitFileFailed = 1;  // a file Not found, Read only, or not edited
inline constexpr int kExitUsage = 2;       // a mistake on the command line

// Plays back an interrupted run's journal (not in a dry run), gathers the files or
// reads the list, then lists them or edits them. Writes the report, diffs, list and
// summary to standard output and everything else to standard error.
int RunBatch(const CBatchOptions& options);

}  // namespace qf
