#include "engine/preview_job.h"

#include <set>
#include <utility>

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

CPreviewResult PreviewJob(IJobHost& host, const CPreviewOptions& options,
                          const std::atomic<bool>& cancel) {
    host.SetStatusText(kStatusEdits, "Previewing files...");
    host.ShowCancelButton(true);

    const std::vector<EditCriterion> criteria = JobCriteria(host);
    const std::vector<std::string> paths = JobFiles(host);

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

    // Each message once per path and reason, as Go would show it once per file edit.
    std::set<std::pair<std::string, std::string>> told;
    CEditRunEvents events;
    events.fileDone = [&](const CFileDone& done) {
        for (const CFileMessage& message : done.messages)
            if (told.emplace(message.strPath, message.strReason).second)
                host.ShowFileAccessMessage(message.strPath, message.strReason);
        if (done.nFileChanges == 0) return;
        result.files.push_back({paths[done.nIndex], done.nFileChanges, result.diffs.size(),
                                done.diff.size()});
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
                                         : PreviewStatusText(result.files.size()));
    host.EnableJobControls(true);
    return result;
}

}  // namespace qf
