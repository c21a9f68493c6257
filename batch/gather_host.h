#pragma once
// The job host through which the batch tool runs the gather job: the files go to a
// list, the texts the window shows in its file-count part to a callback; the window's
// other controls do not exist.

#include <functional>
#include <string>
#include <vector>

#include "selection/job_host.h"

namespace qf {

class CGatherHost : public IJobHost {
public:
    using StatusFn = std::function<void(const std::string& text)>;
    // 'showStatus' receives the texts the window shows in its status part 0.
    explicit CGatherHost(StatusFn showStatus) : m_showStatus(std::move(showStatus)) {}

    std::vector<std::string> files;  // the gathered paths, in order
    // When set, each path goes here as it is found instead of to 'files'.
    std::function<void(const std::string& path)> onFile;

    void OnJobStarted(const CJobStart& start) override;
    void OnJobStage(const std::string& text) override;
    void OnProgress(std::size_t) override {}
    // The list only ever grows at its end here.
    void InsertFile(int, const std::string& path) override {
        if (onFile)
            onFile(path);
        else
            files.push_back(path);
    }
    bool ShowFileAccessMessage(const std::string&, const std::string&) override { return true; }
    void OnJobFinished(const CJobEnd& end) override;
    void PostReport(CJobReport) override {}

private:
    // Part 1 holds the edit summary, which the batch tool prints once, at the end.
    void ShowStatus(int part, const std::string& text);

    StatusFn m_showStatus;
    int m_nStatusPart = kStatusEdits;
};

}  // namespace qf
