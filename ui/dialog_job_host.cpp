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

void CDialogJobHost::SetStatusText(int part, const std::string& text) {
    Requested("status");
    Flush();
    Call(m_dialog, [this, part, &text] { m_dialog->StatusBar()->SetText(part, ToQt(text)); });
}

void CDialogJobHost::SetProgressPosition(int position) {
    Requested("progress");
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
    if (m_bSnapshot) return static_cast<int>(m_snapshotFiles.size());
    Flush();
    return Call(m_dialog, [this] { return m_dialog->Files().Count(); });
}

std::string CDialogJobHost::FileAt(int index) {
    Requested("file");
    if (m_bSnapshot) {
        return index >= 0 && static_cast<std::size_t>(index) < m_snapshotFiles.size()
                   ? m_snapshotFiles[static_cast<std::size_t>(index)]
                   : std::string();
    }
    Flush();
    return Call(m_dialog, [this, index] { return m_dialog->Files().PathAt(index); });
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
        Call(m_dialog, [this, position] { m_dialog->StatusBar()->Progress()->setValue(position); });
    }
}

void CDialogJobHost::DropPending() {
    m_pendingFiles.clear();
    m_nPendingProgress = -1;
}

int CDialogJobHost::CriterionCount() {
    Requested("criteria");
    if (m_bSnapshot) return static_cast<int>(m_snapshotCriteria.size());
    Flush();
    return Call(m_dialog, [this] { return m_dialog->Criteria().CriterionCount(); });
}

unsigned CDialogJobHost::CriterionData(int index) {
    Requested("criterion data");
    if (m_bSnapshot) {
        return index >= 0 && static_cast<std::size_t>(index) < m_snapshotCriteria.size()
                   ? m_snapshotCriteria[static_cast<std::size_t>(index)].nData
                   : kCriterionKindCount;
    }
    Flush();
    return Call(m_dialog, [this, index] { return m_dialog->Criteria().CriterionData(index); });
}

std::string CDialogJobHost::CriterionStorage(int index) {
    Requested("criterion storage");
    if (m_bSnapshot) {
        return index >= 0 && static_cast<std::size_t>(index) < m_snapshotCriteria.size()
                   ? m_snapshotCriteria[static_cast<std::size_t>(index)].strStorage
                   : std::string();
    }
    Flush();
    return Call(m_dialog, [this, index] { return m_dialog->Criteria().CriterionStorage(index); });
}

void CDialogJobHost::TakeSnapshot() {
    m_snapshotFiles = m_dialog->Files().Paths();
    const CCriteriaEditor& criteria = m_dialog->Criteria();
    m_snapshotCriteria.clear();
    m_snapshotCriteria.reserve(static_cast<std::size_t>(criteria.CriterionCount()));
    for (int i = 0; i < criteria.CriterionCount(); ++i)
        m_snapshotCriteria.push_back({criteria.CriterionData(i), criteria.CriterionStorage(i)});
    m_bSnapshot = true;
}

void CDialogJobHost::DropSnapshot() {
    m_bSnapshot = false;
    std::vector<std::string>().swap(m_snapshotFiles);
    std::vector<CCriterionItem>().swap(m_snapshotCriteria);
}

// The message does not block the main window; the worker waits until it is dismissed.
void CDialogJobHost::ShowFileAccessMessage(const std::string& path, const std::string& reason) {
    Requested("file access");
    ShowAndWait(ToQt(FileAccessMessageText(path, reason)));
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

void CDialogJobHost::PostReport(std::vector<std::string> files, std::vector<unsigned> statuses,
                                std::vector<std::size_t> sameAs) {
    Requested("report");
    Flush();
    QMetaObject::invokeMethod(
        m_dialog,
        [dialog = m_dialog, files = std::move(files), statuses = std::move(statuses),
         sameAs = std::move(sameAs)]() mutable {
            dialog->m_reportFiles = std::move(files);
            dialog->m_reportStatuses = std::move(statuses);
            dialog->m_reportSameAs = std::move(sameAs);
            dialog->OnShowReport();
        },
        Qt::QueuedConnection);
}

void CDialogJobHost::EndBusyCursor() {
    Requested("end busy cursor");
    Flush();
    Call(m_dialog, [this] { m_dialog->EndBusyCursor(); });
}

void CDialogJobHost::EndEditing() {
    Requested("end editing");
    m_dialog->m_bEditing = false;
}

}  // namespace qf
