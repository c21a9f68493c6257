#pragma once
// The job host through which the batch tool runs the gather job: the files go to a
// list, the counting texts to a callback; the window's other controls do not exist.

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

    void SetStatusText(int part, const std::string& text) override;
    void SetProgressPosition(int) override {}
    void HideProgress() override {}
    void ShowCancelButton(bool) override {}
    void EnableJobControls(bool) override {}
    int FileCount() override { return static_cast<int>(files.size()); }
    std::string FileAt(int index) override { return files.at(static_cast<std::size_t>(index)); }
    // The list only ever grows at its end here.
    void InsertFile(int, const std::string& path) override { files.push_back(path); }
    int CriterionCount() override { return 0; }
    unsigned CriterionData(int) override { return 0; }
    std::string CriterionStorage(int) override { return {}; }
    bool ShowFileAccessMessage(const std::string&, const std::string&) override { return true; }
    void ShowJobMessage(const std::string&) override {}
    void PostReport(CJobReport) override {}
    void EndBusyCursor() override {}
    void EndEditing() override {}

private:
    StatusFn m_showStatus;
};

}  // namespace qf
