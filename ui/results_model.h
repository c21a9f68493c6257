#pragma once
// The report's rows as a model: column 0 the file's path with its outcome's picture,
// column 1 the outcome as a word. It reads the dialog's own lists, which stay as they
// are while the report is open; no row is built until the view shows it.

#include <QAbstractTableModel>

#include <string>
#include <vector>

namespace qf {

class CResultsModel : public QAbstractTableModel {
public:
    // 'files' and 'statuses' as the edit job handed them over; they must outlive the
    // model and not change.
    CResultsModel(const std::vector<std::string>& files, const std::vector<unsigned>& statuses,
                  QObject* parent);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The path of a row, as raw bytes; "" outside the table.
    std::string PathAt(int row) const;

private:
    const std::vector<std::string>& m_files;
    std::vector<unsigned char> m_rowStatus;  // the outcome each row shows
};

}  // namespace qf
