#pragma once
// The report's rows as a model: column 0 the file's path with its outcome's picture,
// column 1 the outcome in words ("Same file as PATH" naming the path the file was
// edited under), column 2 the replacements made and texts added in the file. It reads the dialog's own lists, which stay as they are while the
// report is open; no row is built until the view shows it.

#include <QAbstractTableModel>

#include <cstddef>
#include <string>
#include <vector>

namespace qf {

class CResultsModel : public QAbstractTableModel {
public:
    // 'files', 'statuses', 'sameAs' and 'edits' as the job handed them over (CJobReport);
    // they must outlive the model and not change. 'sameAs' may be empty when no file
    // has the SameFile outcome, and 'edits' when the job counted none (column 2 stays
    // empty).
    CResultsModel(const std::vector<std::string>& files, const std::vector<unsigned>& statuses,
                  const std::vector<std::size_t>& sameAs, const std::vector<unsigned>& edits,
                  QObject* parent);

    // "20007 Updated, 4 Unchanged, 3 Read only" (OutcomeTotalsText).
    std::string TotalsText() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The path of a row, as raw bytes; "" outside the table.
    std::string PathAt(int row) const;

private:
    // The outcome in words of a row whose code has a text.
    QString OutcomeText(std::size_t row, unsigned code) const;

    const std::vector<std::string>& m_files;
    const std::vector<std::size_t>& m_sameAs;
    const std::vector<unsigned>& m_edits;
    std::vector<unsigned char> m_rowStatus;  // the outcome each row shows
    std::vector<std::size_t> m_totals;       // the rows of each outcome
};

}  // namespace qf
