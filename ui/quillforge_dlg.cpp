/*
 * Builds the main window and carries the settings from storage to the controls and back. The
 * constructor creates the widgets and loads the settings into members only; OnInitDialog later
 * copies those members into the controls, and DoModal calls it before the event loop starts.
 * SaveSettings goes the other way, reading the controls and storing the result. Folder and filter
 * texts pass through the raw combo functions in both directions, so their bytes survive even where
 * they can't be decoded.
 */
#include "ui/quillforge_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QListView>
#include <QTreeWidget>

#include <cstdio>

#include "selection/split_list.h"
#include "settings/settings.h"
#include "ui/app_icon.h"
#include "ui/control_ids.h"
#include "ui/dialog_job_host.h"
#include "ui/kind_images.h"
#include "ui/main_dialog_template.h"
#include "ui/message_box.h"
#include "ui/raw_text_combo.h"
#include "ui/menus.h"
#include "ui/results_dlg.h"
#include "ui/text_conversion.h"

namespace qf {
namespace {

// Right edges of the status bar's first two parts, in pixels.
constexpr int kStatusEdge0 = 270;
constexpr int kStatusEdge1 = 540;

// Items go in behind those already in the box, so the stored order is kept.
void AppendHistory(QComboBox* combo, const std::string& historyText) {
    std::vector<std::string> items;
    SplitList(kListSeparator, historyText, items);
    for (const std::string& item : items) InsertRawItem(combo, combo->count(), item);
}

// Joins the items in box order, with a separator after each one, the last included: items a and b
// give a, separator, b, separator. An empty box gives an empty string.
std::string HistoryText(const QComboBox* combo) {
    std::string text;
    for (int i = 0; i < combo->count(); ++i) {
        text += RawItemText(combo, i);
        text += kListSeparator;
    }
    return text;
}

}  // namespace

// m_files starts without a view because the list widget doesn't exist yet; BuildWindow replaces it
// once the controls are built.
CQuillforgeDlg::CQuillforgeDlg(QWidget* parent)
    : QDialog(parent), m_files(nullptr), m_host(std::make_unique<CDialogJobHost>(this)) {
    BuildWindow();
    const CSettings settings = LoadSettings();
    m_strWorkingDir = settings.m_strWorkingDir;
    m_nCurrentDo = settings.m_nCurrentDo;
    m_bUseExplorer = settings.m_bUseExplorer;
    m_strCurrentFilter = settings.m_strCurrentFilter;
    m_bIncludeSubdirectories = settings.m_bIncludeSubdirectories;
    m_strWorkingDirList = settings.m_strWorkingDirList;
    m_strFilterList = settings.m_strFilterList;
    m_bShowReport = settings.m_bShowReport;
    m_bKeepLineBreaks = settings.m_bKeepLineBreaks;
    m_bIncludeVcs = settings.m_bIncludeVcs;
    m_strWindowPlace = settings.m_strWindowPlace;
    // The default report runs modally on the stack. Its lists are moved in before DoModal, which
    // builds the table from them, and they are freed when the lambda returns.
    m_runReport = [this](CJobReport run) {
        CDlgResults report(this);
        report.m_reportFiles = std::move(run.files);
        report.m_reportStatuses = std::move(run.statuses);
        report.m_reportSameAs = std::move(run.sameAs);
        report.m_reportEdits = std::move(run.edits);
        report.DoModal();
    };
}

CQuillforgeDlg::~CQuillforgeDlg() {
    // The worker must never outlive the dialog it reports to.
    m_bCancelRequested = true;
    // The flag is raised before this wait; the other way round, a running gather would not learn
    // that it should stop.
    WaitForWorker(-1);
}

// The menu bar on top, the template's controls below it at their dialog-unit
// positions, the status bar along the bottom of the template's area.
void CQuillforgeDlg::BuildWindow() {
    const CDialogTemplate& dialog = MainDialogTemplate();
    // The font has to be set before the dialog units are made from it below, since every position
    // and size in the template is scaled by them.
    setFont(DialogFont());
    setWindowTitle(QString::fromUtf8(dialog.caption));
    setWindowIcon(AppIcon());
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    const CDialogUnits units(font());

    m_menuBar = new QMenuBar(this);
    BuildMainMenu(m_menuBar);
    // The controls get a parent of their own below the menu bar, so template positions count from
    // its top left corner and need no offset for the menu.
    m_client = new QWidget(this);
    m_client->setFont(font());
    BuildControls(m_client, dialog, units);

    // With an area of 600 by 400 pixels and a menu 25 high, the client starts at y = 25 and the
    // window's least size is 600 by 425. A status bar 20 high then sits at y = 380 within the
    // client.
    const QSize area(units.X(dialog.cx), units.Y(dialog.cy));
    const int menuHeight = m_menuBar->sizeHint().height();
    m_menuBar->setGeometry(0, 0, area.width(), menuHeight);
    m_client->setGeometry(0, menuHeight, area.width(), area.height());
    // The template's size is the least the window takes; it grows from there.
    setMinimumSize(area.width(), menuHeight + area.height());
    resize(minimumSize());

    m_filter = Control<QComboBox>(m_client, IDC_FILTER);
    m_folder = Control<QComboBox>(m_client, IDC_FOLDER);
    m_kind = Control<QComboBox>(m_client, IDC_KIND);
    m_useExplorer = Control<QCheckBox>(m_client, IDC_USE_EXPLORER);
    m_subdirectories = Control<QCheckBox>(m_client, IDC_SUBDIRECTORIES);
    m_showReport = Control<QCheckBox>(m_client, IDC_SHOW_REPORT);
    m_folderTree = Control<QTreeWidget>(m_client, IDC_FOLDER_TREE);
    m_fileList = Control<QListView>(m_client, IDC_FILE_LIST);
    m_commandList = Control<QTreeWidget>(m_client, IDC_COMMAND_LIST);
    m_files = CFileList(m_fileList);
    m_fileList->setIconSize(QSize(16, 16));
    m_commandList->setIconSize(QSize(16, 16));

    // Parts 0 and 1 wide enough for their texts at 200,000 files.
    m_statusBar = new CStatusBar(m_client, kStatusEdge0, kStatusEdge1,
                                 QStringLiteral("200000 files selected for editing (20000 subdirectories)"),
                                 QStringLiteral("200000 changes made in 200000 files"));
    m_statusBar->setGeometry(0, area.height() - m_statusBar->height(), area.width(),
                             m_statusBar->height());
    SetGrowth(m_statusBar, {0, 2, 2, 0});

    WireCommands();
}

void CQuillforgeDlg::OnInitDialog() {
    // A second call does nothing, so a caller may initialise the dialog itself and still use
    // DoModal.
    if (m_bInitialised) return;
    m_bInitialised = true;
    std::unique_ptr<QWidget> splash = m_createSplash ? m_createSplash() : nullptr;

    // Criteria() dereferences this pointer, so it may be used only from here on.
    m_criteria = std::make_unique<CCriteriaEditor>(m_client);
    m_criteria->MarkSaved();
    // The places the controls have now, the criteria editor's adjustments included, are
    // those of the template's size.
    RecordTemplatePlaces(m_client);
    m_bLaidOut = true;
    // Any change to the files or the commands ends in OnListsChanged. The connections belong to
    // the models the two views have now; a view given another model later would have to be
    // connected again.
    for (QAbstractItemModel* model : {m_fileList->model(), m_commandList->model()}) {
        connect(model, &QAbstractItemModel::rowsInserted, this, [this] { OnListsChanged(); });
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { OnListsChanged(); });
        connect(model, &QAbstractItemModel::modelReset, this, [this] { OnListsChanged(); });
        connect(model, &QAbstractItemModel::dataChanged, this, [this] { OnListsChanged(); });
    }
    m_statusBar->SetText(0, QStringLiteral("0 files selected for editing"));
    m_statusBar->SetText(1, QStringLiteral("0 changes made in 0 files"));
    m_statusBar->SetText(2, QStringLiteral("Ready"));
    if (!m_dirTree.IsAttached()) m_dirTree.Attach(m_folderTree);  // filled by ApplyUseExplorer

    // The settings reach the controls in the order they are stored.
    SetRawEditText(m_filter, m_strCurrentFilter);
    SetRawEditText(m_folder, m_strWorkingDir);
    // A stored kind outside the box's range selects nothing: with 5 kinds, 0 to 4 are taken as
    // they are, while 5 or -2 becomes -1.
    m_kind->setCurrentIndex(m_nCurrentDo >= 0 && m_nCurrentDo < m_kind->count() ? m_nCurrentDo : -1);
    m_criteria->UpdateCriterionLayout(m_nCurrentDo);
    m_useExplorer->setChecked(m_bUseExplorer != 0);
    // Called directly, because setChecked sends no toggle signal when the box already has that
    // state, as with an unticked box and a stored 0.
    ApplyUseExplorer(m_bUseExplorer != 0);
    m_subdirectories->setChecked(m_bIncludeSubdirectories != 0);
    m_showReport->setChecked(m_bShowReport != 0);
    FindCommand(m_menuBar, ID_KEEP_LINE_BREAKS)->setChecked(m_bKeepLineBreaks != 0);
    FindCommand(m_menuBar, ID_INCLUDE_VCS)->setChecked(m_bIncludeVcs != 0);
    AppendHistory(m_folder, m_strWorkingDirList);
    AppendHistory(m_filter, m_strFilterList);
    // Adding items may have put the first one into an empty edit field.
    SetRawEditText(m_filter, m_strCurrentFilter);
    SetRawEditText(m_folder, m_strWorkingDir);

    // The place is restored first, so that the layout works on the size the window will really
    // have.
    RestoreWindowPlace();
    LayOutWindow();

    // The splash goes before the dialog shows, since DoModal calls exec() only after this method
    // returns.
    splash.reset();
    m_filter->setFocus();
}

int CQuillforgeDlg::DoModal() {
    OnInitDialog();
    return exec();
}

// Stores the same fields that the constructor loads, so a new setting needs a line in both, and
// one in OnInitDialog if it has a control. Only the folder, the filter and the window's place are
// also written back to their members. The call to the free function needs its qf:: prefix, because
// this method's name hides it.
void CQuillforgeDlg::SaveSettings() {
    m_strWorkingDir = RawEditText(m_folder);
    m_strCurrentFilter = RawEditText(m_filter);
    CSettings settings;
    settings.m_strWorkingDir = m_strWorkingDir;
    // With no kind selected this is -1, which OnInitDialog turns into no selection again.
    settings.m_nCurrentDo = m_kind->currentIndex();
    settings.m_bUseExplorer = m_useExplorer->isChecked() ? 1 : 0;
    settings.m_strCurrentFilter = m_strCurrentFilter;
    settings.m_bIncludeSubdirectories = m_subdirectories->isChecked() ? 1 : 0;
    // Both histories are read from the boxes and not from the members, which still hold what was
    // loaded unless other code has updated them.
    settings.m_strWorkingDirList = HistoryText(m_folder);
    settings.m_strFilterList = HistoryText(m_filter);
    settings.m_bShowReport = m_showReport->isChecked() ? 1 : 0;
    settings.m_bKeepLineBreaks = FindCommand(m_menuBar, ID_KEEP_LINE_BREAKS)->isChecked() ? 1 : 0;
    settings.m_bIncludeVcs = FindCommand(m_menuBar, ID_INCLUDE_VCS)->isChecked() ? 1 : 0;
    m_strWindowPlace = WindowPlaceText();
    settings.m_strWindowPlace = m_strWindowPlace;
    // A hive the user made read-only is left alone in silence; any other failure is
    // told, on standard error as well, since the window is about to go.
    const std::string problem = SettingsSaveErrorText(qf::SaveSettings(settings));
    // An empty text means there is nothing to tell the user, which covers more than a successful
    // save.
    if (problem.empty()) return;
    // Standard error comes first, as the message box may hold up this method until it is
    // dismissed.
    std::fprintf(stderr, "quillforge: %s\n", problem.c_str());
    ShowErrorMessage(this, ToQt(problem));
}

}  // namespace qf
