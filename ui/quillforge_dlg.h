#pragma once
// The main window: the file-selection pane on the left; the selected-file list, the
// criteria editor and the command list on the right; the status bar at the bottom.
// It holds the working copies of the settings, routes every command to the operation
// that carries it out, and runs the two background jobs.

#include <QDialog>
#include <QMenuBar>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "folders/dir_tree_ctrl.h"
#include "selection/job_host.h"
#include "ui/criteria_editor.h"
#include "ui/file_list.h"
#include "ui/status_bar.h"

class QComboBox;
class QCheckBox;
class QPushButton;
class QTreeWidget;
class QEventLoop;

namespace qf {

class CDialogJobHost;
class CDlgPreview;
struct CKeptRun;
struct CPreviewResult;
struct CEditJobLists;

class CQuillforgeDlg : public QDialog {
public:
    // Builds the controls and loads the settings; nothing shows them yet.
    explicit CQuillforgeDlg(QWidget* parent = nullptr);
    ~CQuillforgeDlg() override;

    // Carries the settings into the controls; called once, before the dialog shows.
    void OnInitDialog();
    // OnInitDialog, then runs the dialog modally until it ends.
    int DoModal();

    // Settings, loaded at construction; the four job inputs are refreshed from their
    // controls when a job starts and read by the worker while it runs.
    std::string m_strWorkingDir;
    std::string m_strCurrentFilter;
    std::string m_strWorkingDirList;
    std::string m_strFilterList;
    int m_nCurrentDo = 0;
    int m_bUseExplorer = 0;
    int m_bIncludeSubdirectories = 0;
    int m_bShowReport = 1;
    // The check of "Keep Each File's &Line Breaks"; read when an edit run starts.
    int m_bKeepLineBreaks = 0;
    // The check of "Include &Version-Control Folders"; read when a gather starts.
    int m_bIncludeVcs = 0;
    // The window's place and size as the settings keep them ("x y width height
    // maximized"); read at the start, written when the settings are saved.
    std::string m_strWindowPlace;

    // Set by Cancel on the dialog's thread, read by the gather worker; it stays set
    // until a worker that outlived Cancel's wait has ended.
    std::atomic<bool> m_bCancelRequested{false};
    // The files an edit run edits at once; 0: one per core. A test that watches the
    // order in which files are reached sets 1.
    unsigned m_nEditWorkers = 0;

    // The kinds of background job.
    enum class JobKind { None, Gather, Edit, Preview, Undo };
    // The job running, or the last one that ran.
    JobKind CurrentJob() const { return m_jobKind; }
    // True while an edit or an undo runs: files are being written, and closing waits.
    bool Writing() const {
        return JobRunning() && (m_jobKind == JobKind::Edit || m_jobKind == JobKind::Undo);
    }

    // Runs the results report of an edit run or an undo; the report's window comes
    // with its own class, and tests replace it.
    std::function<void(CJobReport report)> m_runReport;
    // Makes the splash window shown while the dialog initialises (may stay empty).
    std::function<std::unique_ptr<QWidget>()> m_createSplash;
    // Runs the About box.
    std::function<void(QWidget* owner)> m_runAbout;

    // Commands, by their ids (menus, context menus and buttons all come here).
    void OnCommand(int command);

    // Operations that the menus, keys and jobs use.
    void OnOK();      // the Enter key
    void OnCancel();  // the Escape key: close without saving
    void OnHelp();
    void OnAddFiles();
    void OnGo();
    // Runs the criteria over the files as Go would, writing nothing, as a job with
    // progress and Cancel; then opens the preview window over the main window.
    void OnPreview();
    void OnCancelJob();
    void OnClose(bool bSave);
    // Shows the report the job handed over; its lists are freed when it closes.
    void OnShowReport(CJobReport report);
    void OnKeepLineBreaks();
    void OnIncludeVcs();
    void OnUndoLastRun();
    // Lists the kept runs, newest first, and undoes the one chosen as OnUndoLastRun does.
    void OnUndoARun();
    // File > Exit (Ctrl+Q): closes as the close box does, saving the settings.
    void OnExit();
    // Loads the selected criterion into the kind box and the edits (Enter, F2, a
    // double click); "A&dd" becomes "U&pdate".
    void OnEditCriterion();
    // Whether the window may close now: at once when no file is listed and the
    // criteria list is empty or as saved; otherwise the answer to a question, which can
    // save the criteria list first.
    bool MayClose();
    // A list changed: texts that told of the lists as they were go.
    void OnListsChanged();
    void EnableJobControls(bool enable);
    // Ends the busy cursor that Go began, if it still shows.
    void EndBusyCursor();
    void ShowFileCount();
    void UpdateRecentLists();
    void SaveSettings();
    // Opens the context menu for a request on 'target' at a screen point; (-1, -1)
    // stands for a request from the keyboard, shown at the mouse pointer.
    void OnContextMenu(QWidget* target, QPoint globalPos);
    // Greys the menu bar's commands that need a selection, and Preview while a job runs.
    void UpdateMenuBarStates();

    // The folder tree: filled and opened at m_strWorkingDir when "Use E&xplorer" is
    // ticked, emptied and disabled when it is cleared; either way "From where" then
    // shows m_strWorkingDir as it was before. A selection in the tree writes its path
    // into m_strWorkingDir and "From where"; typing there never moves the tree.
    void ApplyUseExplorer(bool checked);
    void OnUseExplorer();
    void OnTreeSelChanged(QTreeWidgetItem* item);
    CDirTreeCtrl& FolderTree() { return m_dirTree; }

    CCriteriaEditor& Criteria() { return *m_criteria; }
    CFileList& Files() { return m_files; }
    // Forgets the folders the list was gathered from, once the list is emptied.
    void ForgetGatheredFolders() {
        m_gatheredFolders.clear();
        m_diffBases.clear();
    }
    // The preview window, while it is open.
    CDlgPreview* Preview() const;
    CStatusBar* StatusBar() const { return m_statusBar; }
    QMenuBar* MenuBar() const { return m_menuBar; }
    CDialogJobHost& JobHost() { return *m_host; }
    // True while a worker thread runs.
    bool JobRunning() const { return m_bWorkerRunning.load(); }
    // Waits, serving the worker's requests, until the worker has ended (tests and
    // closing); false when it did not end within the time.
    bool WaitForWorker(int milliseconds);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void reject() override;

private:
    void BuildWindow();
    void WireCommands();
    void SetMenuStates(QWidget* menu);
    void StartWorker(JobKind kind, std::function<void()> job);
    // After a job stopped by an unexpected error: the window back to idle, and a
    // message that says so.
    void OnJobFailed(const std::string& reason);
    void ShowPreview(CPreviewResult result);
    // Go and Preview: false, with the message, when the command list or the file list
    // is empty.
    bool CheckCriteria();
    // The progress bar shown from 0, over as many steps as the list has files.
    void ShowJobProgress(int maximum);
    bool SettleJournal(const std::string& journal);
    void BeginWritingJob(int progressMaximum);
    // Asks with the run's time and undoes it as a job.
    void UndoKeptRun(const CKeptRun& run, bool newest);
    // The menu bar and the controls laid over the window's size; the template's size
    // is the least.
    void LayOutWindow();
    void RestoreWindowPlace();
    std::string WindowPlaceText() const;
    // Both lists as an edit or a preview runs them, taken on the dialog's thread.
    CEditJobLists JobLists() const;

    QWidget* m_client = nullptr;
    QMenuBar* m_menuBar = nullptr;
    CStatusBar* m_statusBar = nullptr;
    QComboBox* m_filter = nullptr;
    QComboBox* m_folder = nullptr;
    QComboBox* m_kind = nullptr;
    QCheckBox* m_useExplorer = nullptr;
    QCheckBox* m_subdirectories = nullptr;
    QCheckBox* m_showReport = nullptr;
    QTreeWidget* m_folderTree = nullptr;
    QListView* m_fileList = nullptr;
    QTreeWidget* m_commandList = nullptr;
    std::unique_ptr<CCriteriaEditor> m_criteria;
    CFileList m_files;

    std::unique_ptr<CDialogJobHost> m_host;
    std::thread m_hWorkerThread;
    std::atomic<bool> m_bWorkerRunning{false};
    QEventLoop* m_waitLoop = nullptr;  // the dialog's thread waits for the worker in it
    bool m_bInitialised = false;
    bool m_bBusyCursorHeld = false;  // Go's busy cursor shows; dialog's thread only
    int m_nFilesBeforeGather = 0;  // the list's length when the last gather began
    bool m_bLaidOut = false;  // the controls' template places are recorded
    JobKind m_jobKind = JobKind::None;  // set when a job starts; dialog's thread only
    // The real paths of the folders the list was gathered from: a listed file reached
    // through a link out of all of them is not edited. Dialog's thread only.
    std::vector<std::string> m_gatheredFolders;
    // The same folders as the gather job names them (absolute, ending in "/", links
    // kept), which a diff names the files from. Dialog's thread only.
    std::vector<std::string> m_diffBases;
    QPointer<CDlgPreview> m_preview;
    // Also the context of the tree's selection signal, so that nothing reaches the
    // dialog from the tree once the members are being destroyed.
    CDirTreeCtrl m_dirTree;
};

}  // namespace qf
