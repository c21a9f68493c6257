#include "ui/dialog_job_host.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <climits>
#include <future>
#include <memory>
#include <type_traits>

#include "engine/file_edits.h"
#include "ui/message_box.h"
#include "ui/quillforge_dlg.h"
#include "ui/text_conversion.h"

namespace qf {
namespace {

constexpr std::size_t kBatchFiles = 512;
constexpr auto kBatchAge = std::chrono::milliseconds(100);
constexpr auto kProgressInterval = std::chrono::milliseconds(25);

bool OnThreadOf(const QObject* object) { return QThread::currentThread() == object->thread(); }

// Runs 'request' on the dialog's thread and waits for it. The wait ends inside Qt,
// which race checkers do not see into; the flag stored after the request and read
// after the wait makes the hand-over of everything the request touched visible to them.
template <typename Request>
auto Call(CQuillforgeDlg* dialog, Request request) {
    using Result = std::invoke_result_t<Request>;
    if (OnThreadOf(dialog)) return request();
    std::atomic<bool> done{false};
    if constexpr (std::is_void_v<Result>) {
        QMetaObject::invokeMethod(
            dialog,
            [&done, &request] {
                request();
                done.store(true, std::memory_order_release);
            },
            Qt::BlockingQueuedConnection);
        done.load(std::memory_order_acquire);
    } else {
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

void CDialogJobHost::OnJobStarted(const CJobStart& start) {
    Requested("started");
    Flush();
    Call(m_dialog, [this, &start] { m_dialog->OnJobStarted(start); });
}

void CDialogJobHost::OnJobStage(const std::string& text) {
    Requested("stage");
    Flush();
    Call(m_dialog, [this, &text] { m_dialog->OnJobStage(text); });
}

void CDialogJobHost::OnProgress(std::size_t done) {
    Requested("progress");
    m_nPendingProgress = static_cast<int>(std::min<std::size_t>(done, INT_MAX));
    if (std::chrono::steady_clock::now() - m_lastProgress >= kProgressInterval) Flush();
}

void CDialogJobHost::InsertFile(int index, const std::string& path) {
    Requested("insert");
    if (m_pendingFiles.empty()) m_firstPending = std::chrono::steady_clock::now();
    m_pendingFiles.emplace_back(index, path);
    if (m_pendingFiles.size() >= kBatchFiles ||
        std::chrono::steady_clock::now() - m_firstPending >= kBatchAge)
        Flush();
}

void CDialogJobHost::Flush() {
    if (!m_pendingFiles.empty()) {
        Call(m_dialog, [this] { m_dialog->Files().InsertBatch(m_pendingFiles); });
        m_pendingFiles.clear();
    }
    if (m_nPendingProgress >= 0) {
        const int position = m_nPendingProgress;
        m_nPendingProgress = -1;
        m_lastProgress = std::chrono::steady_clock::now();
        Call(m_dialog, [this, position] { m_dialog->OnJobProgress(position); });
    }
}

void CDialogJobHost::DropPending() {
    m_pendingFiles.clear();
    m_nPendingProgress = -1;
}

// The message does not block the main window; the worker waits until it is dismissed.
bool CDialogJobHost::ShowFileAccessMessage(const std::string& path, const std::string& reason) {
    Requested("file access");
    Flush();
    const QString text = ToQt(FileAccessMessageText(path, reason));
    if (OnThreadOf(m_dialog)) {
        ShowErrorMessage(m_dialog, text);
        return true;
    }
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

void CDialogJobHost::OnJobFinished(const CJobEnd& end) {
    Requested("finished");
    Flush();
    Call(m_dialog, [this, &end] { m_dialog->OnJobFinished(end); });
    if (!end.strMessage.empty()) {
        Requested("job message");
        ShowAndWait(ToQt(end.strMessage));
    }
    Call(m_dialog, [this] { m_dialog->EndBusyCursor(); });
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
    QMetaObject::invokeMethod(
        m_dialog,
        [dialog = m_dialog, report = std::move(report)]() mutable { dialog->OnShowReport(std::move(report)); },
        Qt::QueuedConnection);
}

}  // namespace qf
