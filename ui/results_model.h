#pragma once
// The report's rows as a model: column 0 the file's path with its outcome's picture,
// column 1 the outcome in words ("Same file as PATH" naming the path the file was
// edited under). It reads the dialog's own lists, which stay as they are while the
// report is open; no row is built until the view shows it.

#include <QAbstractTableModel>

#include <cstddef>
#include <string>
#include <vector>

namespace qf {

class CResultsModel : public QAbstractTableModel {
public:
    // 'files', 'statuses' and 'sameAs' as the edit job handed them over; they must
    // outlive the model and not change. 'sameAs' may be empty when no file has the
    // SameFile outcome.
    CResultsModel(const std::vector<std::string>& files, const std::vector<unsigned>& statuses,
                  const std::vector<std::size_t>& sameAs, QObject* parent);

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
    std::vector<unsigned char> m_rowStatus;  // the outcome each row shows
};

}  // namespace qf
