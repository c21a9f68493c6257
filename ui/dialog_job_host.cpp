/*
 * Turns a job's calls into work on the dialog's thread. Most requests run the m_onRequest hook,
 * then Flush, then their own work through Call, which blocks the worker until the dialog has done
 * it. InsertFile and SetProgressPosition only store what they get and flush when enough has
 * gathered or enough time has passed. The two message requests wait on a future instead, because
 * the box is answered long after the queued call that shows it has returned. The held files and
 * position have no lock, so requests must not come from two threads at once.
 */
#include "ui/dialog_job_host.h"

#include <QPushButton>
#include <QThread>

#include <atomic>
#include <future>
#include <memory>
#include <type_traits>

#include "engine/criterion.h"
#include "engine/file_edits.h"
#include "ui/busy_cursor.h"
#include "ui/control_ids.h"
#include "ui/dialog_template.h"
#include "ui/message_box.h"
#include "ui/quillforge_dlg.h"
#include "ui/text_conversion.h"

namespace qf {
namespace {

constexpr std::size_t kBatchFiles = 512;
// No timer watches this age: it is checked only when another file is inserted, so a held file can
// wait longer if the job finds nothing more and makes no other request.
constexpr auto kBatchAge = std::chrono::milliseconds(100);
constexpr auto kProgressInterval = std::chrono::milliseconds(25);

bool OnThreadOf(const QObject* object) { return QThread::currentThread() == object->thread(); }

// Runs 'request' on the dialog's thread and waits for it. The wait ends inside Qt,
// which race checkers do not see into; the flag stored after the request and read
// after the wait makes the hand-over of everything the request touched visible to them.
template <typename Request>
auto Call(CQuillforgeDlg* dialog, Request request) {
    using Result = std::invoke_result_t<Request>;
    // A blocking queued call to the thread one is already on would deadlock, so the request runs
    // in place.
    if (OnThreadOf(dialog)) return request();
    std::atomic<bool> done{false};
    if constexpr (std::is_void_v<Result>) {
        // The lambda may refer to this function's locals because the blocking call keeps them
        // alive until it has run.
        QMetaObject::invokeMethod(
            dialog,
            [&done, &request] {
                request();
                done.store(true, std::memory_order_release);
            },
            Qt::BlockingQueuedConnection);
        done.load(std::memory_order_acquire);
    } else {
        // The result is created first and assigned on the dialog's thread, so its type needs a
        // default constructor and assignment.
        Result result{};
        QMetaObject::invokeMethod(
            dialog,
            [&result, &done, &request] {
                result = request();
                done.store(true, std::memory_order_release);
            },
            Qt::BlockingQueuedConnection);
        done.load(std::memory_order_acquire);
        return result;
    }
}

}  // namespace

void CDialogJobHost::SetStatusText(int part, const std::string& text) {
    // The hook comes before Flush: if it throws, the held items stay held, and the worker's
    // closing Flush can still deliver them.
    Requested("status");
    Flush();
    Call(m_dialog, [this, part, &text] { m_dialog->StatusBar()->SetText(part, ToQt(text)); });
}

void CDialogJobHost::SetProgressPosition(int position) {
    Requested("progress");
    // A newer position replaces the held one. If 7, 8 and 9 arrive within 25 ms of the last
    // delivery, only 9 is shown, at the next Flush.
    m_nPendingProgress = position;
    if (std::chrono::steady_clock::now() - m_lastProgress >= kProgressInterval) Flush();
}

void CDialogJobHost::HideProgress() {
    Requested("hide progress");
    Flush();
    Call(m_dialog, [this] { m_dialog->StatusBar()->Progress()->hide(); });
}

void CDialogJobHost::ShowCancelButton(bool show) {
    Requested("cancel button");
    Flush();
    Call(m_dialog, [this, show] { FindControl(m_dialog, IDC_CANCEL_JOB)->setVisible(show); });
}

void CDialogJobHost::EnableJobControls(bool enable) {
    Requested("enable");
    Flush();
    Call(m_dialog, [this, enable] { m_dialog->EnableJobControls(enable); });
}

int CDialogJobHost::FileCount() {
    Requested("files");
    // Without this the count would leave out files the job has inserted but the list has not yet
    // received.
    Flush();
    return Call(m_dialog, [this] { return m_dialog->Files().Count(); });
}

std::string CDialogJobHost::FileAt(int index) {
    Requested("file");
    Flush();
    return Call(m_dialog, [this, index] { return m_dialog->Files().PathAt(index); });
}

void CDialogJobHost::InsertFile(int index, const std::string& path) {
    Requested("insert");
    // The batch's age runs from its first file, so the clock is read only when the batch was
    // empty.
    if (m_pendingFiles.empty()) m_firstPending = std::chrono::steady_clock::now();
    m_pendingFiles.emplace_back(index, path);
    if (m_pendingFiles.size() >= kBatchFiles ||
        std::chrono::steady_clock::now() - m_firstPending >= kBatchAge)
        Flush();
}

void CDialogJobHost::Flush() {
    if (!m_pendingFiles.empty()) {
        // The dialog's thread reads the vector itself, not a copy; the worker is blocked meanwhile
        // and clears it only afterwards.
        Call(m_dialog, [this] { m_dialog->Files().InsertBatch(m_pendingFiles); });
        m_pendingFiles.clear();
    }
    if (m_nPendingProgress >= 0) {
        // The position is copied and the field reset before the call, so one position is handed
        // over once. The interval also starts here and so includes the time spent waiting for the
        // dialog.
        const int position = m_nPendingProgress;
        m_nPendingProgress = -1;
        m_lastProgress = std::chrono::steady_clock::now();
        Call(m_dialog, [this, position] { m_dialog->StatusBar()->Progress()->setValue(position); });
    }
}

void CDialogJobHost::DropPending() {
    m_pendingFiles.clear();
    m_nPendingProgress = -1;
}

int CDialogJobHost::CriterionCount() {
    Requested("criteria");
    Flush();
    return Call(m_dialog, [this] { return m_dialog->Criteria().CriterionCount(); });
}

unsigned CDialogJobHost::CriterionData(int index) {
    Requested("criterion data");
    Flush();
    return Call(m_dialog, [this, index] { return m_dialog->Criteria().CriterionData(index); });
}

std::string CDialogJobHost::CriterionStorage(int index) {
    Requested("criterion storage");
    Flush();
    return Call(m_dialog, [this, index] { return m_dialog->Criteria().CriterionStorage(index); });
}

// The message does not block the main window; the worker waits until it is dismissed.
bool CDialogJobHost::ShowFileAccessMessage(const std::string& path, const std::string& reason) {
    Requested("file access");
    Flush();
    const QString text = ToQt(FileAccessMessageText(path, reason));
    if (OnThreadOf(m_dialog)) {
        // On the dialog's own thread no choice is offered, and the answer is always true.
        ShowErrorMessage(m_dialog, text);
        return true;
    }
    // A promise cannot be copied, so the callback shares it through a pointer. The worker's wait
    // ends only when the callback runs, and it must run once: a second set_value throws.
    auto answer = std::make_shared<std::promise<bool>>();
    std::future<bool> done = answer->get_future();
    QMetaObject::invokeMethod(
        m_dialog,
        [dialog = m_dialog, text, answer] {
            ShowFileProblemModeless(dialog, text, [answer](bool doNotStop) { answer->set_value(doNotStop); });
        },
        Qt::QueuedConnection);
    return done.get();
}

void CDialogJobHost::ShowJobMessage(const std::string& text) {
    Requested("job message");
    ShowAndWait(ToQt(text));
}

// The box belongs to the dialog and takes input while the dialog is modal; the worker
// waits until it is dismissed.
void CDialogJobHost::ShowAndWait(const QString& text) {
    Flush();
    if (OnThreadOf(m_dialog)) {
        ShowErrorMessage(m_dialog, text);
        return;
    }
    auto dismissed = std::make_shared<std::promise<void>>();
    std::future<void> done = dismissed->get_future();
    QMetaObject::invokeMethod(
        m_dialog,
        [dialog = m_dialog, text, dismissed] {
            ShowErrorMessageModeless(dialog, text, [dismissed] { dismissed->set_value(); });
        },
        Qt::QueuedConnection);
    done.wait();
}

void CDialogJobHost::PostReport(CJobReport report) {
    Requested("report");
    Flush();
    // The report is moved into the queued call and out again, hence the mutable lambda. It is
    // queued even from the dialog's own thread, and the Flush before it puts the held files in the
    // list first.
    QMetaObject::invokeMethod(
        m_dialog,
        [dialog = m_dialog, report = std::move(report)]() mutable { dialog->OnShowReport(std::move(report)); },
        Qt::QueuedConnection);
}

void CDialogJobHost::EndBusyCursor() {
    Requested("end busy cursor");
    Flush();
    Call(m_dialog, [this] { m_dialog->EndBusyCursor(); });
}

// The window knows the job is over when its worker ends (CQuillforgeDlg::Writing).
void CDialogJobHost::EndEditing() { Requested("end editing"); }

}  // namespace qf
