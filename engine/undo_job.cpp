/*
 * Runs one undo as a window job and puts its outcome into words. UndoJob adapts the job's options,
 * hands control to UndoRun and passes each progress call on to the host. The single result that
 * comes back then feeds the status text, the message and the report, in that order, before the
 * host is told that editing has ended.
 */
#include "engine/undo_job.h"

#include <algorithm>
#include <vector>

#include "engine/file_edit_status.h"
#include "engine/undo_run.h"

namespace qf {
namespace {

// The message lists this many files at most; the report shows them all.
constexpr std::size_t kMostListed = 20;

// AlreadyBack and LeftAlone both count as Unchanged, because this undo wrote nothing to such a
// file.
FileEditStatus ReportedAs(CUndoFile::Outcome outcome) {
    switch (outcome) {
        case CUndoFile::Outcome::Restored: return FileEditStatus::Updated;
        case CUndoFile::Outcome::Failed: return FileEditStatus::Failed;
        case CUndoFile::Outcome::AlreadyBack:
        case CUndoFile::Outcome::LeftAlone: break;
    }
    return FileEditStatus::Unchanged;
}

// Every entry starts with its own line break, so the text can follow the summary directly; it is
// empty when no file was left or failed.
std::string LeftFilesText(const CUndoResult& result) {
    std::string text;
    std::size_t listed = 0, more = 0;
    for (const CUndoFile& file : result.files) {
        if (file.outcome != CUndoFile::Outcome::LeftAlone && file.outcome != CUndoFile::Outcome::Failed)
            continue;
        // The counter goes up even past the limit: with 23 such files, 20 are listed and 'more'
        // ends at 3.
        if (listed++ < kMostListed) {
            text += '\n';
            text += UndoFileText(file);
        } else {
            ++more;
        }
    }
    if (more) text += "\n... and " + std::to_string(more) + " more (see the report)";
    return text;
}

// The status bar's short form, which fits its part at 200,000 files; the message tells
// the rest.
std::string UndoStatusText(const CUndoResult& result) {
    if (!result.strMessage.empty()) return "Nothing was undone";
    const std::string back = std::to_string(result.nRestored);
    if (result.status == UndoStatus::Cancelled) return "Undo cancelled: " + back + " files back";
    if (result.status == UndoStatus::Done) return UndoSummaryText(result, false);
    // Files that held their former content already appear in neither number: 12 restored, 3 left
    // alone and 4 already back give "Undone: 12 back, 3 left".
    std::size_t left = 0;
    for (const CUndoFile& file : result.files)
        if (file.outcome == CUndoFile::Outcome::LeftAlone || file.outcome == CUndoFile::Outcome::Failed)
            ++left;
    return "Undone: " + back + " back, " + std::to_string(left) + " left";
}

}  // namespace

std::string UndoQuestionText(const CKeptRun& run) {
    return "Undo the last run? It changed " + std::to_string(run.nFiles) +
           (run.nFiles == 1 ? " file" : " files") + " in " + run.strWhere + " (" +
           (run.strUndoes.empty() ? EditsText(run.edits) : "an undo") +
           ").\n\nEvery file that still holds what the run wrote gets its former content "
           "back; a file changed since is left as it is.";
}

void UndoJob(IJobHost& host, const CUndoJobOptions& options) {
    host.SetStatusText(kStatusEdits, "Undoing the last run...");
    host.ShowCancelButton(true);
    CUndoOptions undo;
    undo.limits = options.limits;
    undo.pCancel = options.pCancel;
    CUndoEvents events;
    events.progress = [&host](bool writing, std::size_t done, std::size_t total) {
        // Both rounds share one bar, the second going on where the first ended: with 10 files, the
        // third one written gives 13.
        host.SetProgressPosition(static_cast<int>(writing ? total + done : done));
    };
    const CUndoResult result = UndoRun(options.strStateFolder, options.strRunId, undo, events);

    host.ShowCancelButton(false);
    host.EnableJobControls(true);
    host.HideProgress();
    host.SetStatusText(kStatusEdits, UndoStatusText(result));
    std::string message = result.strMessage;
    // A run undone whole shows no message unless there is a keep note; the status bar is enough.
    if (message.empty() && result.status != UndoStatus::Done) {
        message = UndoSummaryText(result, false);
        message += '.';
        message += LeftFilesText(result);
    }
    if (!result.strKeepNote.empty()) message += (message.empty() ? "" : "\n\n") + result.strKeepNote;
    if (!message.empty()) host.ShowJobMessage(message);
    if (options.bShowReport && !result.files.empty()) {
        // In path order: the run's files were edited on several threads, each with a
        // ledger of its own, so the order they were recorded in is no order a person
        // would know.
        std::vector<const CUndoFile*> files;
        // The pointers refer into 'result', which must stay unchanged until the report is filled.
        for (const CUndoFile& file : result.files) files.push_back(&file);
        std::stable_sort(files.begin(), files.end(), [](const CUndoFile* a, const CUndoFile* b) {
            return a->strPath < b->strPath;
        });
        CJobReport report;
        for (const CUndoFile* file : files) {
            // Paths and statuses are matched by index, so the two lists must grow together.
            report.files.push_back(file->strPath);
            report.statuses.push_back(static_cast<unsigned>(ReportedAs(file->outcome)));
        }
        host.PostReport(std::move(report));
    }
    host.EndBusyCursor();
    host.EndEditing();
}

}  // namespace qf
