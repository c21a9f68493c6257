/*
 * Shows a finished preview as a two-column table and opens a row's diff on request. The model owns
 * the result, and the dialog reads that same copy through Result(), so a row number in the view is
 * an index into its file list. The constructor builds the controls, then gives the list its model,
 * and only then sizes columns and picks a row. A double click and the Enter key caught by the
 * event filter both end in OnShowDiff, while Go accepts the dialog and then calls m_onGo.
 */
#include "ui/preview_dlg.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>

#include "ui/app_icon.h"
#include "ui/dialog_template.h"
#include "ui/text_conversion.h"

namespace qf {
namespace {

constexpr int kChangesColumnWidth = 85;

using K = ControlKind;
const CControlTemplate kControls[] = {
    {IDC_PREVIEW_SUMMARY, K::Label, "", 7, 7, 326, 8, kNoFlags, {0, 2, 0, 0}},
    {IDC_PREVIEW_LIST, K::ReportView, "", 7, 19, 326, 190, kNoFlags, {0, 2, 0, 2}},
    {0, K::Label, "Double-click a file, or press Enter, to see its changes.", 7, 215, 170, 8, kNoFlags, {0, 0, 2, 0}},
    {IDC_PREVIEW_GO, K::PushButton, "&Go", 229, 213, 50, 14, kNoFlags, {2, 0, 2, 0}},
    {IDC_PREVIEW_CLOSE, K::PushButton, "Close", 283, 213, 50, 14, kNoFlags, {2, 0, 2, 0}},
};
const CDialogTemplate kPreviewDialog = {340, 234, "Quillforge - Preview", kControls};

}  // namespace

int CPreviewModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_result.files.size());
}

int CPreviewModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant CPreviewModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const CPreviewFile& file = m_result.files[static_cast<std::size_t>(index.row())];
    if (role == Qt::ToolTipRole) {
        if (index.column() == 0) return ToQt(file.strPath);  // a long path shows whole
        // The cell itself shows only a fixed text for such a file, so the tooltip is where the
        // reason can be read.
        if (index.column() == 1 && !file.strProblem.empty()) return ToQt(file.strProblem);
        return {};
    }
    if (role != Qt::DisplayRole) return {};
    if (index.column() == 0) return ToQt(file.strPath);
    if (index.column() == 1)
        return file.strProblem.empty() ? QVariant(file.nChanges) : QVariant(ToQt(kCannotBeReadText));
    return {};
}

QVariant CPreviewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section == 0) return QStringLiteral("File Name");
    if (section == 1) return QStringLiteral("Changes");
    return {};
}

CDlgPreview::CDlgPreview(QWidget* parent, CPreviewResult result)
    : QDialog(parent), m_model(new CPreviewModel(std::move(result), this)) {
    // The parameter was moved into the model and must not be read any more; the model's copy lives
    // as long as the dialog, its parent.
    const CPreviewResult& found = m_model->Result();
    BuildDialog(this, kPreviewDialog, DialogFont());
    setWindowIcon(AppIcon());

    Control<QLabel>(this, IDC_PREVIEW_SUMMARY)
        ->setText(ToQt(PreviewSummaryText(found.nChanges, found.ChangedFiles())) +
                  QStringLiteral(". Nothing has been written yet.") +
                  ToQt(PreviewProblemsText(found.nProblems)));
    connect(Control<QPushButton>(this, IDC_PREVIEW_GO), &QPushButton::clicked, this,
            [this] { OnGo(); });
    connect(Control<QPushButton>(this, IDC_PREVIEW_CLOSE), &QPushButton::clicked, this,
            &QDialog::reject);

    m_list = Control<QTableView>(this, IDC_PREVIEW_LIST);
    // The model comes before the widths and the current row below, since without it the view has
    // no columns or rows to set.
    m_list->setModel(m_model);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list->horizontalHeader()->setSectionsClickable(false);
    m_list->horizontalHeader()->setStretchLastSection(false);
    // The scroll bar always shows, so its width is taken off first: with 500 pixels inside the
    // frame and a bar of 15, client is 485 and the path column starts at 485 - 85 = 400.
    const int client = m_list->contentsRect().width() - m_list->verticalScrollBar()->sizeHint().width();
    m_list->setColumnWidth(0, client - kChangesColumnWidth);
    m_list->setColumnWidth(1, kChangesColumnWidth);
    // The path takes what the window's growth brings.
    m_list->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    if (!found.files.empty()) m_list->setCurrentIndex(m_list->model()->index(0, 0));
    m_list->setFocus();  // Enter on the first row shows its diff at once
    m_list->installEventFilter(this);
    connect(m_list, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { OnShowDiff(index.row()); });
}

// Enter on the list shows the current row's diff, and goes no further: it must never
// reach a button of the dialog.
bool CDlgPreview::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Key_Return is the main key, Key_Enter the one on the number pad. With no current row the
        // key is still swallowed.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (m_list->currentIndex().isValid()) OnShowDiff(m_list->currentIndex().row());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CDlgPreview::OnShowDiff(int row) {
    const CPreviewResult& found = m_model->Result();
    // The sign is tested first, because a negative row cast to size_t would become a huge number.
    if (row < 0 || static_cast<std::size_t>(row) >= found.files.size()) return;
    const CPreviewFile& file = found.files[static_cast<std::size_t>(row)];
    if (!file.strProblem.empty()) return;  // nothing was read: no diff
    // One diff at a time: the old one closes before the new one opens. The window deletes itself
    // on closing and the QPointer then turns null, so m_diff can't dangle.
    if (m_diff) m_diff->close();
    m_diff = new CDlgDiff(this, ToQt(file.strPath), found.DiffOf(file));
    m_diff->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, unlike exec().
    m_diff->open();
}

void CDlgPreview::OnGo() {
    accept();
    // The dialog is already hidden here. An unset callback is skipped, as calling an empty
    // std::function throws.
    if (m_onGo) m_onGo();
}

}  // namespace qf
