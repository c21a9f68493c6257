/*
 * Shows the outcome of a run as a table of files with a line of totals, and opens a listed file on
 * a double click. The constructor builds the window without data. The caller then fills the report
 * lists, and OnInitDialog, which DoModal calls, makes the model from them, sizes the columns and
 * writes the totals.
 */
#include "ui/results_dlg.h"

#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QPushButton>

#include "ui/app_icon.h"
#include "ui/dialog_template.h"
#include "ui/shell_open.h"
#include "ui/text_conversion.h"

namespace qf {
namespace {

constexpr int IDC_RESULTS_OK = 1;
constexpr int IDC_RESULTS_ICON = 2;
constexpr int kStatusColumnWidth = 75;
constexpr int kEditsColumnWidth = 50;

using K = ControlKind;
const CControlTemplate kControls[] = {
    {IDC_RESULTS_OK, K::PushButton, "OK", 222, 211, 50, 14, kNoFlags, {2, 0, 2, 0}},
    {IDC_RESULTS_ICON, K::Picture, "", 4, 4, 18, 17},
    {0, K::Label, "Quillforge - Reports", 29, 5, 86, 8},
    {0, K::Label, "Copyright \xC2\xA9 Tidewright. All rights reserved.", 29, 15, 137, 8},
    {0, K::GroupBox, "Results...", 6, 27, 266, 180, kNoFlags, {0, 2, 0, 2}},
    {IDC_RESULTS_LIST, K::ReportView, "", 12, 38, 253, 162, kNoFlags, {0, 2, 0, 2}},
    {IDC_RESULTS_TOTALS, K::Label, "", 8, 213, 208, 8, kNoFlags, {0, 2, 2, 0}},
};
const CDialogTemplate kResultsDialog = {277, 229, "Quillforge - Results", kControls};

}  // namespace

CDlgResults::CDlgResults(QWidget* parent) : QDialog(parent) {
    BuildDialog(this, kResultsDialog, DialogFont());
    setWindowIcon(AppIcon());

    Control<QLabel>(this, IDC_RESULTS_ICON)->setPixmap(AppIcon().pixmap(32, 32));
    auto* ok = Control<QPushButton>(this, IDC_RESULTS_OK);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    m_list = Control<QTableView>(this, IDC_RESULTS_LIST);
    // Always there, so that both columns fit beside it however many rows come.
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSortingEnabled(false);
    m_list->horizontalHeader()->setSectionsClickable(false);
    m_list->setIconSize(QSize(16, 16));
    // The press that begins a double click has already selected the cell, so OnOpenFile can work
    // from the selection and needs no index.
    connect(m_list, &QTableView::doubleClicked, this, [this] { OnOpenFile(); });
}

void CDlgResults::OnInitDialog() {
    // The model doubles as the mark that this has run. Lists assigned after the first call would
    // not reach the table through a second one.
    if (m_model) return;
    m_model = new CResultsModel(m_reportFiles, m_reportStatuses, m_reportSameAs, m_reportEdits, this);
    m_list->setModel(m_model);
    m_list->horizontalHeader()->setStretchLastSection(false);
    // The client area beside the vertical scroll bar: "Status" and "Edits" keep their
    // widths and "File Name" takes the rest. A report without counts has no "Edits".
    const bool edits = !m_reportEdits.empty();
    m_list->setColumnHidden(2, !edits);
    const int client = m_list->contentsRect().width() - m_list->verticalScrollBar()->sizeHint().width();
    // With 400 pixels left beside the scroll bar, the path gets 400 - 75 - 50 = 275 when there are
    // edit counts, and 400 - 75 = 325 when that column is hidden.
    m_list->setColumnWidth(0, client - kStatusColumnWidth - (edits ? kEditsColumnWidth : 0));
    m_list->setColumnWidth(1, kStatusColumnWidth);
    // The path takes what the window's growth brings.
    m_list->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_list->setColumnWidth(2, kEditsColumnWidth);
    Control<QLabel>(this, IDC_RESULTS_TOTALS)->setText(ToQt(m_model->TotalsText()));
}

// Read back from the label, so it is empty until OnInitDialog has filled it.
QString CDlgResults::TotalsText() const {
    return Control<QLabel>(this, IDC_RESULTS_TOTALS)->text();
}

int CDlgResults::DoModal() {
    OnInitDialog();
    return exec();
}

void CDlgResults::OnOpenFile() {
    // A view without a model has no selection model, which is the case until OnInitDialog has run;
    // that counts as nothing selected.
    const QModelIndexList selected = m_list->selectionModel() ? m_list->selectionModel()->selectedRows()
                                                              : QModelIndexList();
    if (selected.isEmpty()) return;
    // A selected row proves that the model exists, so it is used here without a test.
    OpenDocumentOrSay(this, m_model->PathAt(selected.front().row()));
}

}  // namespace qf
