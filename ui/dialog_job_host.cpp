#include "ui/dialog_job_host.h"

#include <QPushButton>
#include <QThread>

#include <future>
#include <memory>
#include <type_traits>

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
constexpr auto kBatchAge = std::chrono::milliseconds(100);
constexpr auto kProgressInterval = std::chrono::milliseconds(25);

bool OnThreadOf(const QObject* object) { return QThread::currentThread() == object->thread(); }

// Runs 'request' on the dialog's thread and waits for it.
template <typename Request>
auto Call(CQuillforgeDlg* dialog, Request request) {
    using Result = std::invoke_result_t<Request>;
    if (OnThreadOf(dialog)) return request();
    if constexpr (std::is_void_v<Result>) {
        QMetaObject::invokeMethod(dialog, request, Qt::BlockingQueuedConnection);
    } else {
        Result result{};
        QMetaObject::invokeMethod(
            dialog, [&result, &request] { result = request(); }, Qt::BlockingQueuedConnection);
        return result;
    }
}

}  // namespace

void CDialogJobHost::SetStatusText(int part, const std::string& text) {
    Flush();
    Call(m_dialog, [this, part, &text] { m_dialog->StatusBar()->SetText(part, ToQt(text)); });
}

void CDialogJobHost::SetProgressPosition(int position) {
    m_nPendingProgress = position;
    if (std::chrono::steady_clock::now() - m_lastProgress >= kProgressInterval) Flush();
}

void CDialogJobHost::HideProgress() {
    Flush();
    Call(m_dialog, [this] { m_dialog->StatusBar()->Progress()->hide(); });
}

void CDialogJobHost::ShowCancelButton(bool show) {
    Flush();
    Call(m_dialog, [this, show] { FindControl(m_dialog, IDC_CANCEL_JOB)->setVisible(show); });
}

void CDialogJobHost::EnableJobControls(bool enable) {
    Flush();
    Call(m_dialog, [this, enable] { m_dialog->EnableJobControls(enable); });
}

int CDialogJobHost::FileCount() {
    Flush();
    return Call(m_dialog, [this] { return m_dialog->Files().Count(); });
}

std::string CDialogJobHost::FileAt(int index) {
    Flush();
    return Call(m_dialog, [this, index] { return m_dialog->Files().PathAt(index); });
}

void CDialogJobHost::InsertFile(int index, const std::string& path) {
    if (m_pendingFiles.empty()) m_firstPending = std::chrono::steady_clock::now();
    m_pendingFiles.emplace_back(index, path);
    if (m_pendingFiles.size() >= kBatchFiles ||
        std::chrono::steady_clock::now() - m_firstPending >= kBatchAge)
        Flush();
}

void CDialogJobHost::Flush() {
    if (!m_pendingFiles.empty()) {
        Call(m_dialog, [this] {
            for (const auto& [index, path] : m_pendingFiles) m_dialog->Files().Insert(index, path);
        });
        m_pendingFiles.clear();
    }
    if (m_nPendingProgress >= 0) {
        const int position = m_nPendingProgress;
        m_nPendingProgress = -1;
        m_lastProgress = std::chrono::steady_clock::now();
        Call(m_dialog, [this, position] { m_dialog->StatusBar()->Progress()->setValue(position); });
    }
}

int CDialogJobHost::CriterionCount() {
    Flush();
    return Call(m_dialog, [this] { return m_dialog->Criteria().CriterionCount(); });
}

unsigned CDialogJobHost::CriterionData(int index) {
    Flush();
    return Call(m_dialog, [this, index] { return m_dialog->Criteria().CriterionData(index); });
}

std::string CDialogJobHost::CriterionStorage(int index) {
    Flush();
    return Call(m_dialog, [this, index] { return m_dialog->Criteria().CriterionStorage(index); });
}

// The message does not block the main window; the worker waits until it is dismissed.
void CDialogJobHost::ShowFileAccessMessage(const std::string& path, const std::string& reason) {
    Flush();
    const QString text = ToQt(FileAccessMessageText(path, reason));
    if (OnThreadOf(m_dialog)) {
        ShowErrorMessage(nullptr, text);
        return;
    }
    auto dismissed = std::make_shared<std::promise<void>>();
    std::future<void> done = dismissed->get_future();
    QMetaObject::invokeMethod(
        m_dialog, [text, dismissed] { ShowErrorMessageModeless(text, [dismissed] { dismissed->set_value(); }); },
        Qt::QueuedConnection);
    done.wait();
}

void CDialogJobHost::PostReport(std::vector<std::string> files, std::vector<unsigned> statuses) {
    Flush();
    QMetaObject::invokeMethod(
        m_dialog,
        [dialog = m_dialog, files = std::move(files), statuses = std::move(statuses)]() mutable {
            dialog->m_reportFiles = std::move(files);
            dialog->m_reportStatuses = std::move(statuses);
            dialog->OnShowReport();
        },
        Qt::QueuedConnection);
}

void CDialogJobHost::EndBusyCursor() {
    Flush();
    Call(m_dialog, [] { EndWaitCursor(); });
}

void CDialogJobHost::EndEditing() { m_dialog->m_bEditing = false; }

}  // namespace qf
