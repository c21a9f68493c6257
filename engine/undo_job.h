#pragma once
// The window's undo of the last kept run, as a job: the same progress, status texts,
// report and end as the edit job, with one message for what could not be put back.

#include <atomic>
#include <string>

#include "engine/kept_runs.h"
#include "selection/job_host.h"

namespace qf {

struct CUndoJobOptions {
    bool bShowReport = false;
    std::string strStateFolder;
    std::string strRunId;  // the run the user confirmed
    CUndoLimits limits;
    const std::atomic<bool>* pCancel = nullptr;
};

// The question asked before an undo: "Undo the last run? ... N files ...".
std::string UndoQuestionText(const CKeptRun& run);

// Runs on the worker; it ends with OnJobFinished, then the report when one was asked
// for. The progress goes from 0 to twice the run's file count: every file is checked,
// then written back.
void UndoJob(IJobHost& host, const CUndoJobOptions& options);

}  // namespace qf
