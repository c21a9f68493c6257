#include "engine/edit_job.h"

#include <algorithm>
#include <vector>

#include "engine/criterion.h"
#include "engine/file_edits.h"
#include "engine/same_file.h"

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
    host.SetStatusText(kStatusEdits, "Editing files...");

    const std::vector<EditCriterion> criteria = JobCriteria(host);
    std::vector<std::string> files = JobFiles(host);
    const int fileCount = static_cast<int>(files.size());

    CEditSession session(
        [&host](const std::string& path, const std::string& reason) {
            host.ShowFileAccessMessage(path, reason);
        },
        options.strJournalFolder);
    CRunKeeper keeper(options.strJournalFolder, {options.strWhere, criteria, {}},
                      options.bKeepForUndo, options.undoLimits);
    session.SetRun(keeper.LedgerRun());
    session.SetChosenFolders(options.chosenFolders);
    session.SetLineBreaks(options.lineBreaks);
    if (options.nMaxFileSize) session.SetMaxFileSize(options.nMaxFileSize);

    // A file the list names more than once is edited under one entry of it only.
    std::vector<std::size_t> sameAs = PrimaryEntries(files);
    const auto cancelled = [&options] { return options.pCancel && options.pCancel->load(); };
    if (options.pCancel) host.ShowCancelButton(true);
    unsigned changes = 0;
    std::vector<unsigned> statuses;
    std::vector<bool> changed(files.size(), false);
    bool stopped = false;
    for (const EditCriterion& criterion : criteria) {
        if (static_cast<unsigned>(criterion.kind) >= kCriterionKindCount) continue;
        for (int i = 0; i < fileCount && !stopped; ++i) {
            stopped = cancelled();
            if (stopped) break;
            const auto at = static_cast<std::size_t>(i);
            const FileEditStatus status = sameAs[at] == at ? session.Apply(criterion, files[at])
                                                           : FileEditStatus::SameFile;
            if (status == FileEditStatus::Updated) {
                ++changes;
                changed[at] = true;
            }
            statuses.push_back(static_cast<unsigned>(status));
            host.SetProgressPosition(i);
        }
        if (stopped) break;
    }
    const auto filesChanged = static_cast<unsigned>(std::count(changed.begin(), changed.end(), true));

    session.CloseLedger();
    const std::string keepNote =
        keeper.End(stopped ? RunEnding::Stopped : RunEnding::Finished, filesChanged);
    if (options.pCancel) host.ShowCancelButton(false);
    host.EnableJobControls(true);
    host.SetStatusText(kStatusEdits, stopped ? "Editing stopped: " + std::to_string(filesChanged) +
                                                   (filesChanged == 1 ? " file changed" : " files changed")
                                             : EditSummaryText(changes, static_cast<unsigned>(fileCount)));
    std::string message = stopped ? EditStoppedText(filesChanged, keepNote.empty() && options.bKeepForUndo) : "";
    if (!keepNote.empty()) message += (message.empty() ? "" : "\n\n") + keepNote;
    if (!message.empty()) host.ShowJobMessage(message);
    host.HideProgress();
    // A stopped run has no outcome for the files it did not reach: its message tells it.
    if (options.bShowReport && !stopped)
        host.PostReport(std::move(files), std::move(statuses), std::move(sameAs));
    host.EndBusyCursor();
    host.EndEditing();
}

}  // namespace qf
