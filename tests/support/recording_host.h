#pragma once
// A job host that records every request in order, for the job tests.

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "selection/job_host.h"

namespace qf::test {

class CRecordingHost : public IJobHost {
public:
    // The lists the job reads.
    std::vector<std::string> files;
    struct Item {
        unsigned data;
        std::string storage;
    };
    std::vector<Item> criteria;

    // Every request, as a line: "status 1: Editing files...", "progress 3", "enable 1", ...
    std::vector<std::string> log;
    std::vector<std::string> fileAccessMessages;  // the paths shown
    std::vector<std::string> fileAccessReasons;   // and the reason given with each
    bool bReportPosted = false;
    std::vector<std::string> reportFiles;
    std::vector<unsigned> reportStatuses;
    std::vector<std::size_t> reportSameAs;
    std::vector<unsigned> reportEdits;
    // What ShowFileAccessMessage answers: the box's check item "do not stop for the
    // other files", ticked as the box first shows it.
    bool bDoNotStopAnswer = true;

    // Called before each request is logged; a test may set a cancel flag here.
    std::function<void(const std::string& request)> onRequest;

    // Only the lines that begin with 'prefix'.
    std::vector<std::string> Lines(const std::string& prefix) const;

    void SetStatusText(int part, const std::string& text) override;
    void SetProgressPosition(int position) override;
    void HideProgress() override;
    void ShowCancelButton(bool show) override;
    void EnableJobControls(bool enable) override;
    int FileCount() override;
    std::string FileAt(int index) override;
    void InsertFile(int index, const std::string& path) override;
    int CriterionCount() override;
    unsigned CriterionData(int index) override;
    std::string CriterionStorage(int index) override;
    bool ShowFileAccessMessage(const std::string& path, const std::string& reason) override;
    void ShowJobMessage(const std::string& text) override;
    void PostReport(CJobReport report) override;
    void EndBusyCursor() override;
    void EndEditing() override;

private:
    void Record(std::string line);
};

}  // namespace qf::test
