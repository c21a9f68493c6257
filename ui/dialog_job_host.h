#pragma once
// The main dialog as the host of a background job. The job calls these on its worker
// thread; each request is carried out on the dialog's thread while the worker waits,
// except the report request, which is queued. Called on the dialog's own thread, a
// request runs directly.
//
// Inserted files are handed over in batches, and the progress position at most every
// few hundredths of a second: one wait per file would cost the dialog a round of its
// event loop for each of thousands of files. What is held goes over before any other
// request, when a batch is full or old, and when the job ends (Flush), so the window
// sees every item, and the last position, in the job's order.

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "selection/job_host.h"

class QString;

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
    bool ShowFileAccessMessage(const std::string& path, const std::string& reason) override;
    void ShowJobMessage(const std::string& text) override;
    void PostReport(CJobReport report) override;
    void EndBusyCursor() override;
    void EndEditing() override;

    // Hands over the inserted files still waiting; called on the worker at its end.
    void Flush();
    // Forgets what Flush would hand over; after a job that stopped by an error.
    void DropPending();

    // Called on the worker with the request's name ("status", "progress", "files",
    // ...) before each request is carried out; tests change the window or throw here.
    std::function<void(const char* request)> m_onRequest;

private:
    void ShowAndWait(const QString& text);

    void Requested(const char* request) {
        if (m_onRequest) m_onRequest(request);
    }

    CQuillforgeDlg* m_dialog;
    // Touched by the worker only.
    std::vector<std::pair<int, std::string>> m_pendingFiles;
    std::chrono::steady_clock::time_point m_firstPending;
    int m_nPendingProgress = -1;  // -1: none held
    std::chrono::steady_clock::time_point m_lastProgress;
};

}  // namespace qf
