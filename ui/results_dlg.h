#pragma once
// The report shown after an edit run: one row per file with its outcome as a word
// and a picture. Double-clicking a row opens that file with its associated program.

#include <QDialog>
#include <QTableView>

#include <string>
#include <vector>

#include "ui/results_model.h"

namespace qf {

inline constexpr int IDC_RESULTS_LIST = 1023;
inline constexpr int IDC_RESULTS_TOTALS = 1024;

class CDlgResults : public QDialog {
public:
    explicit CDlgResults(QWidget* parent = nullptr);

    // Filled by the caller before OnInitDialog: the run's paths, its outcome codes
    // criterion by criterion, for each path the index of the path a "Same file as"
    // row names (may stay empty when no row has that outcome), and each file's
    // replacements and additions (may stay empty: no such column).
    std::vector<std::string> m_reportFiles;
    std::vector<unsigned> m_reportStatuses;
    std::vector<std::size_t> m_reportSameAs;
    std::vector<unsigned> m_reportEdits;

    // Fills the table; each row shows the file's most telling outcome of the run. The
    // lists must not change afterwards: the table reads them as it is shown.
    void OnInitDialog();
    int DoModal();

    QTableView* List() const { return m_list; }
    // The totals line under the list: "20007 Updated, 4 Unchanged, 3 Read only".
    QString TotalsText() const;

private:
    void OnOpenFile();

    QTableView* m_list = nullptr;
    CResultsModel* m_model = nullptr;
};

}  // namespace qf
