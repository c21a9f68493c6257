#pragma once
// The main dialog as the host of a background job. The job tells its events on its
// worker thread; the dialog turns each into its widget changes on its own thread while
// the worker waits, except the report, which is queued. Told on the dialog's own
// thread, an event is carried out directly.
//
// Inserted files are handed over in batches, and the progress at most every few
// hundredths of a second: one wait per file would cost the dialog a round of its event
// loop for each of thousands of files. What is held goes over before any other event,
// when a batch is full or old, and when the job ends (Flush), so the window sees every
// item, and the last position, in the job's order.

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

    void OnJobStarted(const CJobStart& start) override;
    void OnJobStage(const std::string& text) override;
    void OnProgress(std::size_t done) override;
    void InsertFile(int index, const std::string& path) override;
    bool ShowFileAccessMessage(const std::string& path, const std::string& reason) override;
    // The outcome goes to the window, then the end's message shows, and the busy
    // cursor ends once it is dismissed.
    void OnJobFinished(const CJobEnd& end) override;
    void PostReport(CJobReport report) override;

    // Hands over the inserted files still waiting; called on the worker at its end.
    void Flush();
    // Forgets what Flush would hand over; after a job that stopped by an error.
    void DropPending();

    // Called on the worker with the event's name ("started", "stage", "progress",
    // "insert", "file access", "finished", "job message", "report") before it is
    // carried out; tests change the window or throw here.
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
