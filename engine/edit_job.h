#pragma once
// The edit job: the window's Go over the edit run of parallel_edit.h (every criterion
// chained on each file, one read and at most one write, files on all cores), with
// progress, a summary and a report; the preview runs the same edit without writing.
// A file the list names more than once (same_file.h) is edited under its primary
// entry only; the others are reported as SameFile.
//
// A file that cannot be read or written is told once, with the reason (a file-access
// message; the batch tool's reasons, edit_failure_reason.h). The first such message
// holds the run and asks whether to stop for the others; once the user says not to,
// the others go to the report only, and one message at the end counts them all. In
// the report such a file is "Read only" when no one may write to it (or the system
// refuses writing), "Not found" when it does not exist, "Failed" otherwise
// (FailureStatus); a file written all the same stays "Updated".

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/content_edits.h"
#include "engine/kept_runs.h"
#include "engine/criterion.h"
#include "selection/job_host.h"

namespace qf {

struct CEditJobOptions {
    bool bShowReport = false;      // hand the outcomes to the report at the end
    std::string strJournalFolder;  // where the run's ledger is written
    std::uint64_t nMaxFileSize = 0;  // 0: the engine's default
    // The folders the list was gathered from, as absolute paths free of links: a
    // file reached through a link that leads out of all of them is not edited.
    // Empty: links are followed wherever they lead.
    std::vector<std::string> chosenFolders;
    LineBreaks lineBreaks = LineBreaks::CrLf;
    // The run is kept for undo (kept_runs.h) under this description of where its
    // files came from.
    bool bKeepForUndo = true;
    std::string strWhere = {};
    CUndoLimits undoLimits = {};
    // Set on the dialog's thread by Cancel, read by the worker before every file: the
    // run stops between files and is kept with what it changed. Null: no Cancel.
    const std::atomic<bool>* pCancel = nullptr;
    unsigned nWorkers = 0;  // files edited at once; 0: one per core
};

// What an edit job runs, taken on the window's thread when Go is pressed: the
// selected-file list's paths (raw bytes) and the command list's criteria.
struct CEditJobLists {
    std::vector<std::string> files;
    std::vector<EditCriterion> criteria;
};

// "3 files could not be edited: see the report." ("... could not be edited." without a
// report): the message at the end of a run whose file problems were not all shown.
std::string FileProblemsText(std::size_t files, bool report);

// "Editing stopped: 3 files were changed; Undo Last Run puts them back." and the like.
std::string EditStoppedText(unsigned filesChanged, bool kept);

// "1 change made in 1 file", "%d changes made in %d files", ...
std::string EditSummaryText(unsigned changes, unsigned files);

// What a job runs: the command list's criteria and the selected-file list's paths, as
// 'host' holds them.
std::vector<EditCriterion> JobCriteria(IJobHost& host);
std::vector<std::string> JobFiles(IJobHost& host);

// Runs on the worker; every request to the window goes through 'host'. Its last
// request is EndEditing().
void EditJob(IJobHost& host, const CEditJobOptions& options, CEditJobLists lists);
// The same over both lists as 'host' holds them at the job's start.
void EditJob(IJobHost& host, const CEditJobOptions& options);

}  // namespace qf
