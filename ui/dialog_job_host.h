#pragma once
// The main dialog as the host of a background job. The job calls these on its worker
// thread; each request is carried out on the dialog's thread while the worker waits,
// except the report request, which is queued. Called on the dialog's own thread, a
// request runs directly.

#include "selection/job_host.h"

namespace qf {

class CQuillforgeDlg;

class CDialogJobHost : public IJobHost {
public:
    explicit CDialogJobHost(CQuillforgeDlg* dialog) : m_dialog(dialog) {}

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
    void ShowFileAccessMessage(const std::string& path) override;
    void PostReport(std::vector<std::string> files, std::vector<unsigned> statuses) override;
    void EndBusyCursor() override;
    void EndEditing() override;

private:
    CQuillforgeDlg* m_dialog;
};

}  // namespace qf
