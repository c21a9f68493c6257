#pragma once
// What a background job may ask of the window that runs it.
//
// The jobs never touch a control themselves: each request here is carried out by the
// host, and every request but PostReport returns only when it is done. The dialog
// runs them on its own thread while the worker waits; tests record them; a terminal
// front end prints them.

#include <cstddef>
#include <string>
#include <vector>

namespace qf {

// Status bar parts: 0 the file counts and gather progress, 1 the edit results.
inline constexpr int kStatusFiles = 0;
inline constexpr int kStatusEdits = 1;

// What an edit run or an undo hands to its report.
struct CJobReport {
    std::vector<std::string> files;
    // The outcome codes criterion by criterion: code j * files + i for criterion j and
    // file i (an undo gives one code per file).
    std::vector<unsigned> statuses;
    // When not empty: for each file, the index of the file whose path a SameFile
    // outcome names.
    std::vector<std::size_t> sameAs;
    // When not empty: for each file, the replacements made and the texts added in it.
    std::vector<unsigned> edits;
};

class IJobHost {
public:
    virtual ~IJobHost() = default;

    virtual void SetStatusText(int part, const std::string& text) = 0;
    virtual void SetProgressPosition(int position) = 0;
    virtual void HideProgress() = 0;
    virtual void ShowCancelButton(bool show) = 0;
    // Enables or disables the controls that are locked while a job runs.
    virtual void EnableJobControls(bool enable) = 0;

    // The selected-file list. Paths are raw bytes.
    virtual int FileCount() = 0;
    virtual std::string FileAt(int index) = 0;
    // Inserts a path at 'index' with the document image; an index past the end (the
    // list was shortened meanwhile) appends.
    virtual void InsertFile(int index, const std::string& path) = 0;

    // The command list: item count, an item's data (its kind code) and its hidden
    // storage text.
    virtual int CriterionCount() = 0;
    virtual unsigned CriterionData(int index) = 0;
    virtual std::string CriterionStorage(int index) = 0;

    // Shows "An error has occurred while attempting file access on: <path>", with
    // 'reason' below it when there is one, and returns when the user has dismissed it:
    // true when the user asked, by the box's check item, not to be stopped for the
    // other files of the run.
    virtual bool ShowFileAccessMessage(const std::string& path, const std::string& reason) = 0;

    // Shows a message of the job's own (what an undo did or why it did not) and
    // returns when the user has dismissed it.
    virtual void ShowJobMessage(const std::string& text) = 0;

    // Hands the report lists over and asks for the report to be shown; the one
    // request that does not wait.
    virtual void PostReport(CJobReport report) = 0;
    virtual void EndBusyCursor() = 0;
    // Nothing of the run is left to do but ending; the edit and undo jobs' very last
    // request.
    virtual void EndEditing() = 0;
};

}  // namespace qf
