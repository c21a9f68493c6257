/*
 * Turns a finished run's lists into the rows of the report table. The constructor settles one
 * outcome per file and counts the totals in the same pass, so later calls only look things up.
 * Paths, edit counts and same-file indexes stay in the caller's lists and become text or numbers
 * cell by cell, when the view asks for them. The picture table also sets which outcome codes count
 * as known: a row with a code beyond it has no word, no picture and no place in the totals.
 */
#include "ui/results_model.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include <array>

#include "engine/file_edit_status.h"
#include "ui/text_conversion.h"

namespace qf {
namespace {

// Blue arrow head, green tick, a grey equals sign for a file edited under another row's
// path, and a dark red cross for every failure.
QIcon StatusImage(unsigned code) {
    QPixmap image(16, 16);
    // A new pixmap's content is undefined, so it is cleared before anything is drawn on it.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    switch (code) {
        case 0:
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(30, 80, 200));
            p.drawPolygon(QPolygon({{5, 3}, {12, 8}, {5, 13}}));
            break;
        case 1:
            p.setPen(QPen(QColor(0, 150, 0), 2.5));
            p.drawPolyline(QPolygon({{3, 8}, {6, 12}, {13, 3}}));
            break;
        case static_cast<unsigned>(FileEditStatus::SameFile):
            p.setPen(QPen(QColor(110, 110, 110), 2));
            p.drawLine(3, 6, 13, 6);
            p.drawLine(3, 10, 13, 10);
            break;
        default:
            p.setPen(QPen(QColor(140, 0, 0), 2.5));
            p.drawLine(4, 4, 12, 12);
            p.drawLine(12, 4, 4, 12);
            break;
    }
    return QIcon(image);
}

// Indexed by outcome code. Built on first use, because a QPixmap needs the application object to
// exist.
const std::array<QIcon, 6>& StatusImages() {
    static const std::array<QIcon, 6> images = {StatusImage(0), StatusImage(1), StatusImage(2),
                                                StatusImage(3), StatusImage(4), StatusImage(5)};
    return images;
}

}  // namespace

CResultsModel::CResultsModel(const std::vector<std::string>& files,
                             const std::vector<unsigned>& statuses,
                             const std::vector<std::size_t>& sameAs,
                             const std::vector<unsigned>& edits, QObject* parent)
    : QAbstractTableModel(parent), m_files(files), m_sameAs(sameAs), m_edits(edits),
      m_totals(StatusImages().size(), 0) {
    m_rowStatus.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto code = static_cast<unsigned>(ReportStatus(statuses, i, files.size()));
        const bool known = code < StatusImages().size();
        // The range check comes before the narrowing to a byte: a code of 256 cast directly would
        // become 0 and pass for a known outcome, whereas here it is stored as 0xFF.
        m_rowStatus.push_back(static_cast<unsigned char>(known ? code : 0xFF));
        if (known) ++m_totals[code];
    }
}

std::string CResultsModel::TotalsText() const { return OutcomeTotalsText(m_totals); }

int CResultsModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells have no child rows.
    return parent.isValid() ? 0 : static_cast<int>(m_files.size());
}

int CResultsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant CResultsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const auto row = static_cast<std::size_t>(index.row());
    const unsigned code = m_rowStatus[row];  // 0xFF: a code with no text or picture
    if (index.column() == 0) {
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return ToQt(m_files[row]);
        if (role == Qt::DecorationRole && code < StatusImages().size()) return StatusImages()[code];
    } else if (index.column() == 1 && (role == Qt::DisplayRole || role == Qt::ToolTipRole) &&
               code < StatusImages().size()) {
        return OutcomeText(row, code);
    } else if (index.column() == 2 && row < m_edits.size() &&
               code != static_cast<unsigned>(FileEditStatus::SameFile)) {
        if (role == Qt::DisplayRole) return m_edits[row];
        if (role == Qt::TextAlignmentRole) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

QString CResultsModel::OutcomeText(std::size_t row, unsigned code) const {
    // A missing or out-of-range index falls back to the plain status text instead of reading past
    // a list.
    if (code == static_cast<unsigned>(FileEditStatus::SameFile) && row < m_sameAs.size() &&
        m_sameAs[row] < m_files.size())
        return ToQt(SameFileText(m_files[m_sameAs[row]]));
    return ToQt(StatusText(code));
}

QVariant CResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The base class would number the rows; an empty value leaves the vertical header blank.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section == 0) return QStringLiteral("File Name");
    if (section == 1) return QStringLiteral("Status");
    if (section == 2) return QStringLiteral("Edits");
    return {};
}

std::string CResultsModel::PathAt(int row) const {
    // Row -1, which an invalid index reports, gives an empty path.
    return row >= 0 && row < rowCount() ? m_files[static_cast<std::size_t>(row)] : std::string();
}

}  // namespace qf
