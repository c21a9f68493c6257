#pragma once
// The preview: every criterion of the command list run over every file of the
// selected-file list in memory, as Go would run them, with nothing written anywhere
// (no file, no journal). It finds which files would change, how many changes each
// would take, and the unified diff of each, and which files cannot be read (or would
// be refused), without raising any message.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content_edits.h"
#include "engine/edit_job.h"
#include "selection/job_host.h"

namespace qf {

struct CPreviewOptions {
    std::uint64_t nMaxFileSize = 0;  // 0: the engine's default
    // As for the edit job (CEditJobOptions): files reached through a link out of all
    // of these are not read. Empty: links are followed wherever they lead.
    std::vector<std::string> chosenFolders;
    // The folders the list was gathered from, as absolute paths ending in "/" (as the
    // gather job names them): a file's diff names it from the outermost that holds it.
    std::vector<std::string> diffBases;
    LineBreaks lineBreaks = LineBreaks::CrLf;
    unsigned nWorkers = 0;  // 0: one per core
};

// A file that would change, or that cannot be read, in list order.
struct CPreviewFile {
    std::string strPath;    // as listed
    unsigned nChanges = 0;  // the Updated outcomes Go's summary would count for it
    std::size_t nDiffAt = 0;  // its diff: CPreviewResult::diffs from here, nDiffSize bytes
    std::size_t nDiffSize = 0;
    // Not empty for a file that cannot be read or would be refused: why, as Go's
    // file-access message would say it. Such a file has no changes and no diff.
    std::string strProblem;
};
inline constexpr std::string_view kCannotBeReadText = "cannot be read";

struct CPreviewResult {
    std::vector<CPreviewFile> files;
    // Every file's diff, one after the other. Kept as made: a small file's diff is a
    // few hundred bytes, so 20,000 of them cost a few megabytes in one allocation, and
    // a diff shows at once, exactly as it was counted, without reading the file again.
    std::string diffs;
    unsigned nChanges = 0;   // over all files
    std::size_t nListed = 0; // the entries of the list
    std::size_t nProblems = 0;  // the files that cannot be read, among 'files'
    std::size_t ChangedFiles() const { return files.size() - nProblems; }
    bool bCancelled = false;

    std::string_view DiffOf(const CPreviewFile& file) const {
        return std::string_view(diffs).substr(file.nDiffAt, file.nDiffSize);
    }
};

// "3 changes would be made in 2 files", "1 change would be made in 1 file"
std::string PreviewSummaryText(unsigned changes, std::size_t files);
// The window's status after a preview, short enough for its part of the status bar at
// 200,000 files: "Preview: 2 files would change" (the preview shows the whole summary).
std::string PreviewStatusText(std::size_t files);
inline constexpr std::string_view kPreviewCancelledText = "Preview cancelled";

// " 2 files cannot be read." after the summary, or "" when every file can.
std::string PreviewProblemsText(std::size_t files);

// Runs on the worker over 'lists' (taken on the window's thread); every request to
// the window goes through 'host'. It shows the progress and the Cancel button as it
// goes and stops soon after 'cancel' is set. It raises no message: a file Go could not
// read or write is listed with its reason.
// Its last requests give the controls back and hide the progress and Cancel.
CPreviewResult PreviewJob(IJobHost& host, const CPreviewOptions& options,
                          const std::atomic<bool>& cancel, CEditJobLists lists);
// The same over both lists as 'host' holds them at the job's start.
CPreviewResult PreviewJob(IJobHost& host, const CPreviewOptions& options,
                          const std::atomic<bool>& cancel);

}  // namespace qf
