#pragma once
// What a background job tells the window that runs it, and the little it asks.
//
// The jobs never touch a control, nor read one: what they run on is handed to them
// when they start, taken on the window's thread. They tell their host what happens
// (started, a stage reached, files done, files found, ended) and the host turns each
// event into what its window shows. Every event but PostReport returns only when the
// host has taken it in. The dialog carries them out on its own thread while the worker
// waits; tests record them; a terminal front end prints them.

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

// A job has begun.
struct CJobStart {
    // The status part that tells of the job, and what it says while the job runs.
    int nStatusPart = kStatusEdits;
    std::string strStatus;
    // When not empty, the edit-results part says this from now on: a gather begins a
    // list whose edits are not counted yet.
    std::string strEditsStatus = {};
    // The job stops soon after Cancel is pressed: the Cancel button shows while it runs.
    bool bCancellable = true;
};

// A job has ended; its last event but the report.
struct CJobEnd {
    // The outcome, as the job's status part says it at the end.
    int nStatusPart = kStatusEdits;
    std::string strStatus;
    // Not negative for a gather: its outcome names the length of the list as the
    // window holds it at the end, with this many subfolders searched
    // (JobEndStatusText), and strStatus is not used.
    int nGatherSubfolders = -1;
    // Cancel ended the job before it was done.
    bool bStopped = false;
    // When not empty, what the user is told before the window is idle again: what an
    // undo did or why it did not, the files that could not be edited. The job waits
    // until it has been dismissed.
    std::string strMessage = {};
    // PostReport comes next.
    bool bReportFollows = false;
};

// "6 files selected for editing (4 subdirectories)"
std::string GatherResultText(std::size_t files, int subdirectories);

// The text the end's status part shows when the window's file list holds
// 'listedFiles' items.
std::string JobEndStatusText(const CJobEnd& end, std::size_t listedFiles);

class IJobHost {
public:
    virtual ~IJobHost() = default;

    virtual void OnJobStarted(const CJobStart& start) = 0;
    // A stage of the job is reached; 'text' says so in the job's status part.
    virtual void OnJobStage(const std::string& text) = 0;
    // 'done' steps of the job are over (files edited, or checked and written back).
    virtual void OnProgress(std::size_t done) = 0;

    // Inserts a path the job found at 'index' of the selected-file list; an index past
    // the end (the list was shortened meanwhile) appends. Paths are raw bytes.
    virtual void InsertFile(int index, const std::string& path) = 0;

    // Shows "An error has occurred while attempting file access on: <path>", with
    // 'reason' below it when there is one, and returns when the user has dismissed it:
    // true when the user asked, by the box's check item, not to be stopped for the
    // other files of the run.
    virtual bool ShowFileAccessMessage(const std::string& path, const std::string& reason) = 0;

    virtual void OnJobFinished(const CJobEnd& end) = 0;

    // Hands the report lists over and asks for the report to be shown; the one event
    // that does not wait. It follows OnJobFinished when the end said so.
    virtual void PostReport(CJobReport report) = 0;
};

}  // namespace qf
