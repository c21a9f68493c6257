#pragma once
// The edit job: every criterion of the command list applied to every file of the
// selected-file list, criterion by criterion, with progress, a summary and a report.
// A file the list names more than once (same_file.h) is edited under its primary
// entry only; the others are reported as SameFile.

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
};

// "Editing stopped: 3 files were changed; Undo Last Run puts them back." and the like.
std::string EditStoppedText(unsigned filesChanged, bool kept);

// "1 change made in 1 file", "%d changes made in %d files", ...
std::string EditSummaryText(unsigned changes, unsigned files);

// What a job runs: the command list's criteria and the selected-file list's paths, as
// 'host' holds them.
std::vector<EditCriterion> JobCriteria(IJobHost& host);
std::vector<std::string> JobFiles(IJobHost& host);

// Runs on the worker; every request to the window goes through 'host'. Snapshots both
// lists at its start, so later changes to them do not change the run. Its last
// request is EndEditing().
void EditJob(IJobHost& host, const CEditJobOptions& options);

}  // namespace qf
