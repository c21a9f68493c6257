/*
 * Shows the kept runs in a list and reports which one was picked. Rows are added in the order of
 * the runs passed in and are not sorted, so a row's position is also the run's index. The button,
 * a double click and the Enter key all end in the same handler, which records that index and
 * accepts the dialog; the undoing itself is left to the caller.
 */
#include "ui/undo_runs_dlg.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "platform/local_time.h"
#include "ui/app_icon.h"
#include "ui/dialog_template.h"
#include "ui/text_conversion.h"

namespace qf {
namespace {

// The order must match the header labels set in the constructor.
enum Column { kWhen, kFiles, kWhere, kEdits, kColumnCount };

using K = ControlKind;
const CControlTemplate kControls[] = {
    {0, K::Label, "Runs kept for undo, newest first:", 7, 7, 200, 8},
    {IDC_RUNS_LIST, K::ReportList, "", 7, 18, 386, 170, kNoFlags, {0, 2, 0, 2}},
    {IDC_RUNS_UNDO, K::PushButton, "&Undo...", 289, 194, 50, 14, kNoFlags, {2, 0, 2, 0}},
    {IDC_RUNS_CLOSE, K::PushButton, "Close", 343, 194, 50, 14, kNoFlags, {2, 0, 2, 0}},
};
const CDialogTemplate kUndoRunsDialog = {400, 215, "Quillforge - Undo a Run", kControls};

}  // namespace

// A run with any other ending shows its time alone.
std::string KeptRunWhenText(const CKeptRun& run) {
    std::string text = LocalTimeText(run.nWhen);
    if (run.ending == RunEnding::Stopped) text += " (stopped)";
    if (run.ending == RunEnding::Interrupted) text += " (interrupted)";
    return text;
}

CDlgUndoRuns::CDlgUndoRuns(QWidget* parent, const std::vector<CKeptRun>& runs) : QDialog(parent) {
    // The controls must be built before they can be looked up by their ids below.
    BuildDialog(this, kUndoRunsDialog, DialogFont());
    setWindowIcon(AppIcon());
    m_list = Control<QTreeWidget>(this, IDC_RUNS_LIST);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHeaderHidden(false);
    m_list->setColumnCount(kColumnCount);
    m_list->setHeaderLabels({QStringLiteral("When"), QStringLiteral("Files"), QStringLiteral("Where"),
                             QStringLiteral("Edits")});
    for (const CKeptRun& run : runs) {
        auto* item = new QTreeWidgetItem;
        item->setText(kWhen, ToQt(KeptRunWhenText(run)));
        item->setText(kFiles, QString::number(run.nFiles));
        item->setTextAlignment(kFiles, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(kWhere, ToQt(run.strWhere));
        // A run that was itself an undo names the run it reversed instead of its edits: with "7"
        // in strUndoes the cell reads "an undo of run 7".
        const QString edits = ToQt(run.strUndoes.empty() ? EditsText(run.edits) : "an undo of run " + run.strUndoes);
        item->setText(kEdits, edits);
        // Long places and edits show whole when pointed at.
        item->setToolTip(kWhere, ToQt(run.strWhere));
        item->setToolTip(kEdits, edits);
        m_list->addTopLevelItem(item);
    }
    m_list->header()->setStretchLastSection(true);
    m_list->resizeColumnToContents(kWhen);
    m_list->resizeColumnToContents(kFiles);
    m_list->resizeColumnToContents(kWhere);
    // Caps the place column at a third of the list, so that long paths leave room for the edits:
    // in a list 600 wide, a column of 350 is cut to 200.
    m_list->setColumnWidth(kWhere, std::min(m_list->columnWidth(kWhere), m_list->width() / 3));
    // With a current row from the start, Enter works at once; an empty list has none to select.
    if (m_list->topLevelItemCount() > 0) m_list->setCurrentItem(m_list->topLevelItem(0));
    m_list->setFocus();
    // Lets eventFilter see the list's keys before the list does.
    m_list->installEventFilter(this);

    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { OnUndo(); });
    connect(Control<QPushButton>(this, IDC_RUNS_UNDO), &QPushButton::clicked, this, [this] { OnUndo(); });
    connect(Control<QPushButton>(this, IDC_RUNS_CLOSE), &QPushButton::clicked, this, &QDialog::reject);
}

bool CDlgUndoRuns::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            OnUndo();
            // The key stops here, so neither the list nor a default button acts on it as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CDlgUndoRuns::OnUndo() {
    QTreeWidgetItem* current = m_list->currentItem();
    // With no current row the dialog stays open and the choice remains -1.
    if (!current) return;
    // Set before accept(), which ends the modal loop and returns control to the caller that reads
    // the choice.
    m_nChosen = m_list->indexOfTopLevelItem(current);
    accept();
}

}  // namespace qf
