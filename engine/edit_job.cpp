#include "engine/edit_job.h"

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
    unsigned changes = 0;
    std::vector<unsigned> statuses;
    for (const EditCriterion& criterion : criteria) {
        if (static_cast<unsigned>(criterion.kind) >= kCriterionKindCount) continue;
        for (int i = 0; i < fileCount; ++i) {
            const auto at = static_cast<std::size_t>(i);
            const FileEditStatus status = sameAs[at] == at ? session.Apply(criterion, files[at])
                                                           : FileEditStatus::SameFile;
            if (status == FileEditStatus::Updated) ++changes;
            statuses.push_back(static_cast<unsigned>(status));
            host.SetProgressPosition(i);
        }
    }

    session.CloseLedger();
    const std::string keepNote = keeper.End();
    host.EnableJobControls(true);
    host.SetStatusText(kStatusEdits, EditSummaryText(changes, static_cast<unsigned>(fileCount)));
    if (!keepNote.empty()) host.ShowJobMessage(keepNote);
    host.HideProgress();
    if (options.bShowReport)
        host.PostReport(std::move(files), std::move(statuses), std::move(sameAs));
    host.EndBusyCursor();
    host.EndEditing();
}

}  // namespace qf
