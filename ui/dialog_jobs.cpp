// The main dialog's background jobs: starting the gather, edit and preview jobs on a
// worker thread, Cancel with its bounded wait, closing, and the controls they lock.

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QPushButton>

#include <algorithm>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <utility>

#include "engine/edit_job.h"
#include "engine/journal.h"
#include "engine/ledger.h"
#include "engine/undo_job.h"
#include "engine/preview_job.h"
#include "platform/memory_trim.h"
#include "platform/paths.h"
#include "platform/local_time.h"
#include "selection/folder_check.h"
#include "selection/gather_job.h"
#include "settings/settings.h"
#include "ui/busy_cursor.h"
#include "ui/control_ids.h"
#include "ui/dialog_template.h"
#include "ui/dialog_job_host.h"
#include "ui/message_box.h"
#include "ui/preview_dlg.h"
#include "ui/raw_text_combo.h"
#include "ui/quillforge_dlg.h"
#include "ui/text_conversion.h"
#include "ui/undo_runs_dlg.h"

namespace qf {
namespace {

// The controls a running job locks, in the order they are disabled and enabled.
constexpr int kJobLockedControls[] = {IDC_ADD_FILES, IDC_GO,   IDC_FILE_LIST,
                                      IDC_ADD_CRITERION, IDC_DOWN, IDC_UP};
constexpr int kMostRecentItems = 10;
constexpr int kCancelWaitMs = 5000;

// Moves 'bytes' to the top of the combo box's list, keeping at most ten items unless
// the stored list already held more.
void MoveToTop(QComboBox* combo, const std::string& bytes) {
    const QString text = ToQt(bytes);
    const int count = combo->count();
    for (int k = 1; k <= count; ++k) {
        const int index = k % count;  // from the second item round to the first
        if (combo->itemText(index).compare(text, Qt::CaseInsensitive) == 0) {
            combo->removeItem(index);
            break;
        }
    }
    if (combo->count() == kMostRecentItems) combo->removeItem(kMostRecentItems - 1);
    InsertRawItem(combo, 0, bytes);
    combo->setCurrentIndex(0);
    SetRawEditText(combo, bytes);
}

// The folders a diff names the listed files from: of the folders gathered from, each
// that is the nearest one above some listed file. A folder whose files were all
// removed (or whose gather found none) no longer names the others' files.
std::vector<std::string> DiffBasesInUse(const std::vector<std::string>& paths,
                                        const std::vector<std::string>& bases) {
    std::vector<bool> used(bases.size(), false);
    for (const std::string& path : paths) {
        std::size_t nearest = bases.size();
        for (std::size_t i = 0; i < bases.size(); ++i) {
            if (bases[i].empty() || !path.starts_with(bases[i])) continue;
            if (nearest == bases.size() || bases[i].size() > bases[nearest].size()) nearest = i;
        }
        if (nearest < bases.size()) used[nearest] = true;
    }
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < bases.size(); ++i)
        if (used[i]) kept.push_back(bases[i]);
    return kept;
}

// The undo limits as the settings file holds them.
CUndoLimits SavedUndoLimits() {
    const CUndoSettings saved = LoadUndoSettings();
    return {saved.nRuns, std::uint64_t{saved.nMegabytes} << 20};
}

}  // namespace

void CQuillforgeDlg::EnableJobControls(bool enable) {
    for (const int id : kJobLockedControls) FindControl(m_client, id)->setEnabled(enable);
}

void CQuillforgeDlg::ShowFileCount() { m_statusBar->SetText(0, ToQt(FileCountText(m_files.Count()))); }

void CQuillforgeDlg::UpdateRecentLists() {
    MoveToTop(m_filter, m_strCurrentFilter);
    MoveToTop(m_folder, m_strWorkingDir);
}

void CQuillforgeDlg::OnAddFiles() {
    if (JobRunning()) return;
    m_strCurrentFilter = RawEditText(m_filter);
    m_strWorkingDir = RawEditText(m_folder);
    m_bIncludeSubdirectories = m_subdirectories->isChecked() ? 1 : 0;
    // A folder that cannot be searched is told, with the system's reason, and gathers
    // nothing (nor goes into the history).
    if (const std::string problem = FolderProblem(m_strWorkingDir); !problem.empty()) {
        ShowErrorMessage(this, ToQt("No files were added: the folder " +
                                    (m_strWorkingDir.empty() ? std::string("/") : m_strWorkingDir) +
                                    " cannot be searched (" + problem + ")."));
        return;
    }
    UpdateRecentLists();
    m_nFilesBeforeGather = m_files.Count();
    // An empty folder text is the root, as for the gather itself.
    const std::string gathered = RealPath(m_strWorkingDir.empty() ? "/" : m_strWorkingDir);
    if (!gathered.empty() && std::find(m_gatheredFolders.begin(), m_gatheredFolders.end(),
                                       gathered) == m_gatheredFolders.end())
        m_gatheredFolders.push_back(gathered);
    const std::string base = AbsoluteFolder(m_strWorkingDir);
    if (std::find(m_diffBases.begin(), m_diffBases.end(), base) == m_diffBases.end())
        m_diffBases.push_back(base);
    EnableJobControls(false);
    const CGatherInputs inputs{m_strCurrentFilter, m_strWorkingDir, m_bIncludeSubdirectories != 0,
                               m_bCancelRequested, {}, m_bIncludeVcs != 0};
    StartWorker(JobKind::Gather, [this, inputs] { GatherJob(*m_host, inputs); });
}

bool CQuillforgeDlg::CheckCriteria() {
    if (m_criteria->CriterionCount() == 0) {
        ShowErrorMessage(this, QStringLiteral("You must have at least 1 edit criteria defined!"));
        m_kind->setFocus();
        return false;
    }
    if (m_files.Count() == 0) {
        ShowErrorMessage(this, QStringLiteral("No files are listed: choose them in \"File types\" and "
                                              "\"From where\" and press \"Add files\" first."));
        m_folder->setFocus();
        return false;
    }
    return true;
}

void CQuillforgeDlg::ShowJobProgress(int maximum) {
    QProgressBar* progress = m_statusBar->Progress();
    progress->setRange(0, maximum);
    progress->setValue(0);
    progress->show();
}

// Nothing is edited without a journal, and what an interrupted run left is settled
// and told before a run or an undo begins. False, told, when the folder is unfit.
bool CQuillforgeDlg::SettleJournal(const std::string& journal) {
    if (std::string reason; !PrepareJournalFolder(journal, reason)) {
        ShowErrorMessage(this, ToQt(JournalFolderErrorText(journal, reason)));
        return false;
    }
    if (const std::vector<CPlaybackNotice> notices = PlayBackJournal(journal); !notices.empty())
        ShowErrorMessage(this, ToQt(PlaybackMessage(notices)));
    return true;
}

// The window as a job that writes files leaves it: busy, locked, its progress shown.
void CQuillforgeDlg::BeginWritingJob(int progressMaximum) {
    BeginWaitCursor();
    m_bBusyCursorHeld = true;
    m_bShowReport = m_showReport->isChecked() ? 1 : 0;
    EnableJobControls(false);
    ShowJobProgress(progressMaximum);
}

void CQuillforgeDlg::OnGo() {
    if (JobRunning()) return;
    if (!CheckCriteria()) return;
    const std::string journal = StateFolder();
    if (!SettleJournal(journal)) return;
    m_strCurrentFilter = RawEditText(m_filter);
    m_strWorkingDir = RawEditText(m_folder);
    m_bIncludeSubdirectories = m_subdirectories->isChecked() ? 1 : 0;
    UpdateRecentLists();
    BeginWritingJob(m_files.Count());
    CEditJobOptions options{m_bShowReport != 0, journal, 0, m_gatheredFolders,
                            m_bKeepLineBreaks ? LineBreaks::File : LineBreaks::CrLf};
    options.strWhere = AbsoluteFolder(m_strWorkingDir) + " (" + m_strCurrentFilter +
                       (m_bIncludeSubdirectories ? ", with subfolders)" : ")");
    options.undoLimits = SavedUndoLimits();
    options.pCancel = &m_bCancelRequested;
    options.nWorkers = m_nEditWorkers;
    WaitForWorker(0);  // the lists below must not change under an ending worker
    // Both lists as they are now, taken on this thread: the worker edits these,
    // whatever happens to the lists while it runs.
    StartWorker(JobKind::Edit, [this, options, lists = JobLists()]() mutable {
        EditJob(*m_host, options, std::move(lists));
    });
}

void CQuillforgeDlg::OnUndoLastRun() {
    if (JobRunning()) return;
    const std::string state = StateFolder();
    if (!SettleJournal(state)) return;
    CKeptRun run;
    if (!NewestKeptRun(state, run)) {
        ShowErrorMessage(this, QStringLiteral("No run is kept for undo."));
        return;
    }
    UndoKeptRun(run, true);
}

void CQuillforgeDlg::OnUndoARun() {
    if (JobRunning()) return;
    const std::string state = StateFolder();
    if (!SettleJournal(state)) return;
    std::vector<CKeptRun> runs = ListKeptRuns(state);
    if (runs.empty()) {
        ShowErrorMessage(this, QStringLiteral("No run is kept for undo."));
        return;
    }
    CDlgUndoRuns chooser(this, runs);
    if (chooser.DoModal() != QDialog::Accepted || chooser.Chosen() < 0) return;
    const std::size_t chosen = static_cast<std::size_t>(chooser.Chosen());
    UndoKeptRun(runs[chosen], chosen == 0);
}

void CQuillforgeDlg::UndoKeptRun(const CKeptRun& run, bool newest) {
    const std::string state = StateFolder();
    const std::string question = UndoQuestionText(run);
    // The question names the run by its end, so that two like runs can be told apart.
    const std::string named = (newest ? "Undo the last run, of " : "Undo the run of ") +
                              LocalTimeText(run.nWhen) + "?" +
                              question.substr(std::min(question.find('?') + 1, question.size()));
    if (!AskYesNo(this, ToQt(named))) return;
    // Every file is checked, then written back.
    BeginWritingJob(static_cast<int>(2 * run.nFiles));
    const CUndoJobOptions options{m_bShowReport != 0, state, run.strId, SavedUndoLimits(),
                                  &m_bCancelRequested};
    WaitForWorker(0);
    StartWorker(JobKind::Undo, [this, options] { UndoJob(*m_host, options); });
}

void CQuillforgeDlg::OnPreview() {
    if (JobRunning()) return;
    if (!CheckCriteria()) return;
    EnableJobControls(false);
    ShowJobProgress(m_files.Count());
    CPreviewOptions options;
    options.chosenFolders = m_gatheredFolders;
    options.diffBases = DiffBasesInUse(m_files.Paths(), m_diffBases);
    options.lineBreaks = m_bKeepLineBreaks ? LineBreaks::File : LineBreaks::CrLf;
    WaitForWorker(0);
    StartWorker(JobKind::Preview, [this, options, lists = JobLists()]() mutable {
        auto result = std::make_shared<CPreviewResult>(
            PreviewJob(*m_host, options, m_bCancelRequested, std::move(lists)));
        if (result->bCancelled) return;
        QMetaObject::invokeMethod(
            this, [this, result] { ShowPreview(std::move(*result)); }, Qt::QueuedConnection);
    });
}

CDlgPreview* CQuillforgeDlg::Preview() const { return m_preview; }

void CQuillforgeDlg::ShowPreview(CPreviewResult result) {
    // Cancel, or closing, came after the last file: the preview is not wanted.
    if (m_bCancelRequested) return;
    if (m_preview) m_preview->close();
    m_preview = new CDlgPreview(this, std::move(result));
    m_preview->setAttribute(Qt::WA_DeleteOnClose);
    // The preview's diffs may take hundreds of megabytes: back to the system with it.
    connect(m_preview, &QObject::destroyed, this, [] { GiveBackFreeMemory(); });
    m_preview->m_onGo = [this] { OnGo(); };
    // Over the main window, which takes no input meanwhile; nothing here waits for it.
    m_preview->open();
}

void CQuillforgeDlg::EndBusyCursor() {
    if (!m_bBusyCursorHeld) return;
    m_bBusyCursorHeld = false;
    EndWaitCursor();
}

void CQuillforgeDlg::StartWorker(JobKind kind, std::function<void()> job) {
    WaitForWorker(0);  // releases the handle of the worker that has ended
    m_statusBar->SetText(2, QStringLiteral("Ready"));
    m_jobKind = kind;
    m_bWorkerRunning = true;
    try {
        m_hWorkerThread = std::thread([this, job = std::move(job)] {
            // The job's boundary: nothing thrown on the worker may end the program.
            // What escapes the job stops it, and the window is put back to idle.
            bool failed = true;
            std::string failure;
            try {
                job();
                m_host->Flush();
                failed = false;
            } catch (const std::bad_alloc&) {
                failure = "out of memory";
            } catch (const std::exception& error) {
                failure = *error.what() ? error.what() : "unknown error";
            } catch (...) {
                failure = "unknown error";
            }
            if (failed) {
                // What the job had found or reached so far still goes to the window,
                // if it can; nothing of it may wait for the next job.
                try {
                    m_host->Flush();
                } catch (...) {
                }
                m_host->DropPending();
            }
            // The job's lists are gone with it; their pages go back to the system.
            GiveBackFreeMemory();
            if (failed) {
                QMetaObject::invokeMethod(this, [this, &failure] { OnJobFailed(failure); },
                                          Qt::BlockingQueuedConnection);
            }
            m_bWorkerRunning = false;
            // Wakes a wait for this worker, if the dialog's thread is in one.
            QMetaObject::invokeMethod(this, [this] { if (m_waitLoop) m_waitLoop->quit(); },
                                      Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        // Without a worker nothing would ever give the controls back.
        m_bWorkerRunning = false;
        EnableJobControls(true);
        m_statusBar->Progress()->hide();
        EndBusyCursor();
        ShowErrorMessage(this, QStringLiteral("The background job could not be started."));
    }
}

void CQuillforgeDlg::OnJobFailed(const std::string& reason) {
    EnableJobControls(true);
    FindControl(m_client, IDC_CANCEL_JOB)->hide();
    m_statusBar->Progress()->hide();
    ShowFileCount();
    EndBusyCursor();
    std::string text = "because of an unexpected error (" + reason + ").";
    switch (m_jobKind) {
        case JobKind::Edit:
            m_statusBar->SetText(1, QStringLiteral("Editing stopped by an error"));
            text = "The file editing stopped " + text + " The files edited before it keep their changes.";
            break;
        case JobKind::Undo:
            m_statusBar->SetText(1, QStringLiteral("Undo stopped by an error"));
            text = "The undo stopped " + text + " The files put back before it keep their former content.";
            break;
        case JobKind::Preview:
            m_statusBar->SetText(1, QStringLiteral("Preview stopped by an error"));
            text = "The preview stopped " + text + " Nothing was written.";
            break;
        case JobKind::Gather:
        case JobKind::None:
            text = "Adding files stopped " + text + " The list keeps the files found before it.";
            break;
    }
    // Not waited for: the worker is ending, and the window stays usable meanwhile.
    ShowErrorMessageModeless(this, ToQt(text), {});
}

bool CQuillforgeDlg::WaitForWorker(int milliseconds) {
    if (m_bWorkerRunning) {
        // The worker may be waiting for one of its requests: keep serving them, but
        // take no user input meanwhile. The worker's end, or the time, ends the wait.
        QEventLoop loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        if (milliseconds >= 0) deadline.start(milliseconds);
        m_waitLoop = &loop;
        if (m_bWorkerRunning) loop.exec(QEventLoop::ExcludeUserInputEvents);
        m_waitLoop = nullptr;
        if (m_bWorkerRunning) return false;
    }
    if (m_hWorkerThread.joinable()) m_hWorkerThread.join();
    // A worker that outlived Cancel's wait has ended: the flag can go.
    m_bCancelRequested = false;
    return true;
}

void CQuillforgeDlg::OnCancelJob() {
    const bool gathering = JobRunning() && m_jobKind == JobKind::Gather;
    BeginWaitCursor();
    m_bCancelRequested = true;
    // A worker that has ended clears the flag; one still running keeps it set, so that
    // it stops at its next check, until the next wait sees it ended.
    WaitForWorker(kCancelWaitMs);
    ShowFileCount();
    if (gathering) {
        const int found = std::max(0, m_files.Count() - m_nFilesBeforeGather);
        m_statusBar->SetText(2, ToQt("Cancelled: " + std::to_string(found) +
                                     (found == 1 ? " file found" : " files found")));
    }
    FindControl(m_client, IDC_CANCEL_JOB)->hide();
    EnableJobControls(true);
    m_statusBar->Progress()->hide();
    EndWaitCursor();
}

void CQuillforgeDlg::OnClose(bool bSave) {
    if (Writing()) {
        ShowErrorMessage(this, QStringLiteral("Please wait until the file editing is done before closing."));
        return;
    }
    if (!MayClose()) return;
    OnCancelJob();
    // The dialog never ends while its worker could still reach it.
    if (JobRunning()) {
        m_bCancelRequested = true;
        WaitForWorker(-1);
    }
    if (bSave) SaveSettings();
    done(QDialog::Rejected);
}

// The report takes the lists over (they may hold hundreds of thousands of paths); they
// are freed when it closes, and the heap's free pages go back to the system.
void CQuillforgeDlg::OnShowReport(CJobReport report) {
    if (m_runReport) m_runReport(std::move(report));
    GiveBackFreeMemory();
}

CEditJobLists CQuillforgeDlg::JobLists() const {
    CEditJobLists lists;
    lists.files = m_files.Paths();
    lists.criteria.reserve(static_cast<std::size_t>(m_criteria->CriterionCount()));
    for (int i = 0; i < m_criteria->CriterionCount(); ++i)
        lists.criteria.push_back(m_criteria->ReadCriterion(i));
    return lists;
}

}  // namespace qf
