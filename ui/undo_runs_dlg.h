#pragma once
// "Undo a Run...": the kept runs, newest first, one row each with when it ended, how
// many files it changed, where and with which edits. "Undo" (or Enter, or a double
// click) chooses the current row; the window that opened it asks and undoes.

#include <QDialog>

#include <vector>

#include "engine/kept_runs.h"

class QTreeWidget;

namespace qf {

inline constexpr int IDC_RUNS_LIST = 1120;
inline constexpr int IDC_RUNS_UNDO = 1121;
inline constexpr int IDC_RUNS_CLOSE = 1122;

class CDlgUndoRuns : public QDialog {
public:
    // 'runs' newest first, as ListKeptRuns gives them; the first row is current.
    CDlgUndoRuns(QWidget* parent, const std::vector<CKeptRun>& runs);

    int DoModal() { return exec(); }
    // The row chosen, which is the index in 'runs'; -1 before one is chosen.
    int Chosen() const { return m_nChosen; }
    QTreeWidget* List() const { return m_list; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnUndo();

    QTreeWidget* m_list = nullptr;
    int m_nChosen = -1;
};

// A row's "When" text: the local time the run ended, and "(stopped)" or
// "(interrupted)" after it for a run that did not finish.
std::string KeptRunWhenText(const CKeptRun& run);

}  // namespace qf
