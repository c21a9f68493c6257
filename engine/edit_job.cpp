/*
 * Carries one edit job from the window's lists to its closing messages. The lists are copied out
 * of the host first; RunEdits then edits the files, while two callbacks count outcomes, tell the
 * user of problems and move the progress bar. A run keeper is made before the run and ended after
 * it, and the note it returns decides whether undo is promised. The callbacks change plain
 * counters and vectors by reference, so they rely on being called one at a time; only the hold
 * flag is atomic.
 */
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

std::vector<EditCriterion> JobCriteria(IJobHost& host) {
    std::vector<EditCriterion> criteria;
    for (int i = 0; i < host.CriterionCount(); ++i)
        criteria.push_back(ReadCriterion(host.CriterionData(i), host.CriterionStorage(i)));
    return criteria;
}

std::vector<std::string> JobFiles(IJobHost& host) {
    const int count = host.FileCount();
    std::vector<std::string> files;
    files.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) files.push_back(host.FileAt(i));
    return files;
}

void EditJob(IJobHost& host, const CEditJobOptions& options) {
    CEditJobLists lists;
    lists.criteria = JobCriteria(host);
    lists.files = JobFiles(host);
    EditJob(host, options, std::move(lists));
}

void EditJob(IJobHost& host, const CEditJobOptions& options, CEditJobLists lists) {
    host.SetStatusText(kStatusEdits, "Editing files...");
    std::vector<std::string>& files = lists.files;
    const std::size_t fileCount = files.size();

    // Must come before the run options, which take its ledger, and is ended only after the run,
    // when the number of changed files is known.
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

    if (options.pCancel) host.ShowCancelButton(true);
    // Without a report both vectors stay empty, and the callback takes an empty 'edits' as the
    // sign to record nothing.
    std::vector<unsigned> edits(options.bShowReport ? fileCount : 0);
    std::vector<std::size_t> sameAs(options.bShowReport ? fileCount : 0);
    // The report's outcome of each file told as a problem, for the codes below.
    std::vector<std::pair<std::size_t, FileEditStatus>> problems;
    std::size_t filesChanged = 0, problemFiles = 0, untold = 0;
    CEditRunEvents events;
    events.fileDone = [&](const CFileDone& done) {
        if (done.nFileChanges > 0) ++filesChanged;
        if (!edits.empty()) {
            // Capped at UINT_MAX, because a plain cast would wrap a larger count round to a small
            // one.
            edits[done.nIndex] = static_cast<unsigned>(std::min<std::size_t>(done.nFileEdits, UINT_MAX));
            sameAs[done.nIndex] = done.nSameAs;
        }
        // An entry that repeats a file carries its primary's index here, so a file listed three
        // times is told as a problem once; the link itself is already recorded above.
        if (done.nSameAs != done.nIndex) return;
        // These two outcomes count as a problem even without a message; any other needs one.
        const bool refused = done.status == FileEditStatus::ReadOnly || done.status == FileEditStatus::Failed;
        if (done.messages.empty() && !refused) return;
        // One message for the file, whatever number of its criteria met the failure.
        std::string path = files[done.nIndex];
        std::string reason;
        if (!done.messages.empty()) {
            path = done.messages.front().strPath;
            reason = done.messages.front().strReason;
        }
        // Only a message without a reason costs a second look at the disk, which sees the file as
        // it is now rather than at the moment of failure.
        if (reason.empty()) reason = EditFailureReason(path);
        // Counted before the hold is tested, so the closing total includes files already shown:
        // one shown and four untold give "5 files could not be edited".
        ++problemFiles;
        // A file written all the same stays Updated, and a missing one Not found.
        if (done.nFileChanges == 0) problems.emplace_back(done.nIndex, ToldStatus(done.status, reason));
        if (!hold.load()) {
            ++untold;
            return;
        }
        // A true answer clears the hold, after which further problems are only counted.
        if (host.ShowFileAccessMessage(path, reason)) hold.store(false);
    };
    events.progress = [&host](std::size_t done, std::size_t) {
        host.SetProgressPosition(static_cast<int>(done));
    };
    CEditRunResult result = RunEdits(files, lists.criteria, run, events);
    const bool stopped = result.bCancelled;

    // A file told as a problem shows it in the report, whichever criteria met it.
    const std::size_t kinds = fileCount ? result.statuses.size() / fileCount : 0;
    // Statuses lie kind by kind, one entry per file: with 3 files, kind 1 of file 2 is at 1 * 3 +
    // 2 = 5. The file's entry is overwritten under every kind, so no kind still shows the earlier
    // outcome.
    for (const auto& [file, status] : problems)
        for (std::size_t j = 0; j < kinds; ++j) result.statuses[j * fileCount + file] = static_cast<unsigned>(status);

    const std::string keepNote =
        keeper.End(stopped ? RunEnding::Stopped : RunEnding::Finished, filesChanged);
    if (options.pCancel) host.ShowCancelButton(false);
    host.EnableJobControls(true);
    const auto changed = static_cast<unsigned>(filesChanged);
    // A finished run gives the number of listed entries, changed or not: 2 changes over 5 entries
    // read "2 changes made in 5 files". A stopped run counts changed files only.
    host.SetStatusText(kStatusEdits, stopped ? "Editing stopped: " + std::to_string(changed) +
                                                   (changed == 1 ? " file changed" : " files changed")
                                             : EditSummaryText(result.nChanges, static_cast<unsigned>(fileCount)));
    // Undo is promised only if keeping was asked for and the keeper returned no note.
    std::string message = stopped ? EditStoppedText(changed, keepNote.empty() && options.bKeepForUndo) : "";
    // When nothing is untold, each problem had its own message and no total is added.
    if (untold > 0) {
        message += (message.empty() ? "" : "\n\n") +
                   FileProblemsText(problemFiles, options.bShowReport && !stopped);
    }
    if (!keepNote.empty()) message += (message.empty() ? "" : "\n\n") + keepNote;
    if (!message.empty()) host.ShowJobMessage(message);
    host.HideProgress();
    // A stopped run has no outcome for the files it did not reach: its message tells it.
    if (options.bShowReport && !stopped) {
        CJobReport report;
        // The moves leave these lists empty, so nothing after this may read them.
        report.sameAs = std::move(sameAs);
        report.files = std::move(files);
        report.statuses = std::move(result.statuses);
        report.edits = std::move(edits);
        host.PostReport(std::move(report));
    }
    host.EndBusyCursor();
    host.EndEditing();
}

}  // namespace qf
