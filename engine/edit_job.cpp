#include "engine/edit_job.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <utility>
#include <vector>

#include "engine/criterion.h"
#include "engine/edit_failure_reason.h"
#include "engine/parallel_edit.h"

namespace qf {

std::string EditSummaryText(unsigned changes, unsigned files) {
    std::string text = std::to_string(changes);
    text += changes == 1 ? " change made in " : " changes made in ";
    text += std::to_string(files);
    text += files == 1 ? " file" : " files";
    return text;
}

std::string EditStoppedText(unsigned filesChanged, bool kept) {
    if (filesChanged == 0) return "Editing stopped: no file was changed.";
    const std::string files = std::to_string(filesChanged) + (filesChanged == 1 ? " file" : " files");
    std::string text = "Editing stopped: " + files + (filesChanged == 1 ? " was" : " were") + " changed";
    text += kept ? "; Undo Last Run puts " + std::string(filesChanged == 1 ? "it" : "them") + " back."
                 : ".";
    return text;
}

std::string FileProblemsText(std::size_t files, bool report) {
    std::string text = std::to_string(files) + (files == 1 ? " file" : " files") + " could not be edited";
    return text + (report ? ": see the report." : ".");
}

void EditJob(IJobHost& host, const CEditJobOptions& options, CEditJobLists lists) {
    host.OnJobStarted({kStatusEdits, "Editing files...", {}, options.pCancel != nullptr});
    std::vector<std::string>& files = lists.files;
    const std::size_t fileCount = files.size();

    CRunKeeper keeper(options.strJournalFolder, {options.strWhere, lists.criteria, {}},
                      options.bKeepForUndo, options.undoLimits);
    // Set on this thread by the answer to the first file-access message, read by the
    // run's workers.
    std::atomic<bool> hold{true};
    CEditRunOptions run;
    run.nWorkers = options.nWorkers;
    run.strJournalFolder = options.strJournalFolder;
    run.ledgerRun = keeper.LedgerRun();
    run.nMaxFileSize = options.nMaxFileSize;
    run.chosenFolders = options.chosenFolders;
    run.lineBreaks = options.lineBreaks;
    run.pCancel = options.pCancel;
    run.pHoldOnMessage = &hold;

    std::vector<unsigned> edits(options.bShowReport ? fileCount : 0);
    std::vector<std::size_t> sameAs(options.bShowReport ? fileCount : 0);
    // The report's outcome of each file told as a problem, for the codes below.
    std::vector<std::pair<std::size_t, FileEditStatus>> problems;
    std::size_t filesChanged = 0, problemFiles = 0, untold = 0;
    CEditRunEvents events;
    events.fileDone = [&](const CFileDone& done) {
        if (done.nFileChanges > 0) ++filesChanged;
        if (!edits.empty()) {
            edits[done.nIndex] = static_cast<unsigned>(std::min<std::size_t>(done.nFileEdits, UINT_MAX));
            sameAs[done.nIndex] = done.nSameAs;
        }
        if (done.nSameAs != done.nIndex) return;
        const bool refused = done.status == FileEditStatus::ReadOnly || done.status == FileEditStatus::Failed;
        if (done.messages.empty() && !refused) return;
        // One message for the file, whatever number of its criteria met the failure.
        std::string path = files[done.nIndex];
        std::string reason;
        if (!done.messages.empty()) {
            path = done.messages.front().strPath;
            reason = done.messages.front().strReason;
        }
        if (reason.empty()) reason = EditFailureReason(path);
        ++problemFiles;
        // A file written all the same stays Updated, and a missing one Not found.
        if (done.nFileChanges == 0) problems.emplace_back(done.nIndex, ToldStatus(done.status, reason));
        if (!hold.load()) {
            ++untold;
            return;
        }
        if (host.ShowFileAccessMessage(path, reason)) hold.store(false);
    };
    events.progress = [&host](std::size_t done, std::size_t) {
        host.OnProgress(done);
    };
    CEditRunResult result = RunEdits(files, lists.criteria, run, events);
    const bool stopped = result.bCancelled;

    // A file told as a problem shows it in the report, whichever criteria met it.
    const std::size_t kinds = fileCount ? result.statuses.size() / fileCount : 0;
    for (const auto& [file, status] : problems)
        for (std::size_t j = 0; j < kinds; ++j) result.statuses[j * fileCount + file] = static_cast<unsigned>(status);

    const std::string keepNote =
        keeper.End(stopped ? RunEnding::Stopped : RunEnding::Finished, filesChanged);
    const auto changed = static_cast<unsigned>(filesChanged);
    CJobEnd end;
    end.strStatus = stopped ? "Editing stopped: " + std::to_string(changed) +
                                  (changed == 1 ? " file changed" : " files changed")
                            : EditSummaryText(result.nChanges, static_cast<unsigned>(fileCount));
    end.bStopped = stopped;
    std::string message = stopped ? EditStoppedText(changed, keepNote.empty() && options.bKeepForUndo) : "";
    if (untold > 0) {
        message += (message.empty() ? "" : "\n\n") +
                   FileProblemsText(problemFiles, options.bShowReport && !stopped);
    }
    if (!keepNote.empty()) message += (message.empty() ? "" : "\n\n") + keepNote;
    end.strMessage = std::move(message);
    // A stopped run has no outcome for the files it did not reach: its message tells it.
    end.bReportFollows = options.bShowReport && !stopped;
    host.OnJobFinished(end);
    if (end.bReportFollows) {
        CJobReport report;
        report.sameAs = std::move(sameAs);
        report.files = std::move(files);
        report.statuses = std::move(result.statuses);
        report.edits = std::move(edits);
        host.PostReport(std::move(report));
    }
}

}  // namespace qf
