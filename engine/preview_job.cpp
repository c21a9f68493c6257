#include "engine/preview_job.h"

#include <utility>

#include "engine/edit_failure_reason.h"
#include "engine/edit_job.h"
#include "engine/parallel_edit.h"

namespace qf {

std::string PreviewSummaryText(unsigned changes, std::size_t files) {
    std::string text = std::to_string(changes);
    text += changes == 1 ? " change would be made in " : " changes would be made in ";
    text += std::to_string(files);
    text += files == 1 ? " file" : " files";
    return text;
}

std::string PreviewStatusText(std::size_t files) {
    return "Preview: " + std::to_string(files) + (files == 1 ? " file would change" : " files would change");
}

std::string PreviewProblemsText(std::size_t files) {
    if (files == 0) return {};
    return " " + std::to_string(files) + (files == 1 ? " file cannot" : " files cannot") + " be read.";
}

CPreviewResult PreviewJob(IJobHost& host, const CPreviewOptions& options,
                          const std::atomic<bool>& cancel) {
    CEditJobLists lists;
    lists.criteria = JobCriteria(host);
    lists.files = JobFiles(host);
    return PreviewJob(host, options, cancel, std::move(lists));
}

CPreviewResult PreviewJob(IJobHost& host, const CPreviewOptions& options,
                          const std::atomic<bool>& cancel, CEditJobLists lists) {
    host.SetStatusText(kStatusEdits, "Previewing files...");
    host.ShowCancelButton(true);

    const std::vector<EditCriterion>& criteria = lists.criteria;
    const std::vector<std::string>& paths = lists.files;

    CPreviewResult result;
    result.nListed = paths.size();
    CEditRunOptions run;
    run.bWrite = false;
    run.bDiff = true;
    run.nWorkers = options.nWorkers;
    run.nMaxFileSize = options.nMaxFileSize;
    run.chosenFolders = options.chosenFolders;
    run.diffBases = options.diffBases;
    run.lineBreaks = options.lineBreaks;
    run.pCancel = &cancel;

    CEditRunEvents events;
    events.fileDone = [&](const CFileDone& done) {
        // A file Go would tell as a problem (edit_job.h), listed with Go's reason.
        const bool refused = done.status == FileEditStatus::ReadOnly || done.status == FileEditStatus::Failed;
        if (done.nSameAs == done.nIndex && done.nFileChanges == 0 && (!done.messages.empty() || refused)) {
            std::string reason = done.messages.empty() ? std::string() : done.messages.front().strReason;
            if (reason.empty()) reason = EditFailureReason(paths[done.nIndex]);
            result.files.push_back({paths[done.nIndex], 0, result.diffs.size(), 0, std::move(reason)});
            ++result.nProblems;
            return;
        }
        if (done.nFileChanges == 0) return;
        result.files.push_back({paths[done.nIndex], done.nFileChanges, result.diffs.size(),
                                done.diff.size(), {}});
        result.diffs += done.diff;
        result.nChanges += done.nFileChanges;
    };
    events.progress = [&host](std::size_t done, std::size_t) {
        host.SetProgressPosition(static_cast<int>(done));
    };
    // A Cancel that came after the last file still means the preview is not wanted.
    result.bCancelled = RunEdits(paths, criteria, run, events).bCancelled || cancel.load();
    result.diffs.shrink_to_fit();  // kept while the preview is open

    host.ShowCancelButton(false);
    host.HideProgress();
    host.SetStatusText(kStatusEdits, result.bCancelled
                                         ? std::string(kPreviewCancelledText)
                                         : PreviewStatusText(result.ChangedFiles()));
    host.EnableJobControls(true);
    return result;
}

}  // namespace qf
