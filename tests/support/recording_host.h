#pragma once
// A job host that records every event in order, for the job tests, and keeps the
// window's state the events leave: the status parts, the Cancel button, the controls.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "selection/job_host.h"

namespace qf::test {

class CRecordingHost : public IJobHost {
public:
    // The selected-file list the gather job inserts into.
    std::vector<std::string> files;

    // Every event, as a line: "started 1: Editing files...", "progress 3",
    // "insert 0: /a.htm", "finished 1: 6 changes made in 3 files", ...
    std::vector<std::string> log;
    std::vector<std::string> fileAccessMessages;  // the paths shown
    std::vector<std::string> fileAccessReasons;   // and the reason given with each

    // The window as the events leave it. The job controls are locked by the window
    // before a job starts, so they begin disabled.
    std::array<std::string, 2> status;
    // Every text a status part was given, in order, as "<part>: <text>".
    std::vector<std::string> statusShown;
    bool bCancelShown = false;
    bool bControlsEnabled = false;
    // The last end told.
    CJobEnd lastEnd;

    bool bReportPosted = false;
    std::vector<std::string> reportFiles;
    std::vector<unsigned> reportStatuses;
    std::vector<std::size_t> reportSameAs;
    std::vector<unsigned> reportEdits;
    // What ShowFileAccessMessage answers: the box's check item "do not stop for the
    // other files", ticked as the box first shows it.
    bool bDoNotStopAnswer = true;

    // Called before each event is logged; a test may set a cancel flag here.
    std::function<void(const std::string& request)> onRequest;

    // Only the lines that begin with 'prefix'.
    std::vector<std::string> Lines(const std::string& prefix) const;
    // The texts status part 'part' was given, in order.
    std::vector<std::string> Shown(int part) const;

    void OnJobStarted(const CJobStart& start) override;
    void OnJobStage(const std::string& text) override;
    void OnProgress(std::size_t done) override;
    void InsertFile(int index, const std::string& path) override;
    bool ShowFileAccessMessage(const std::string& path, const std::string& reason) override;
    // Logs "finished <part>: <status>", then "job message: <text>" when the end has one.
    void OnJobFinished(const CJobEnd& end) override;
    void PostReport(CJobReport report) override;

private:
    void Record(std::string line);
    void SetStatus(int part, const std::string& text);
    int m_nStatusPart = kStatusEdits;
};

}  // namespace qf::test
