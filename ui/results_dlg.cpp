#include "ui/results_dlg.h"

#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <array>

#include "engine/file_edit_status.h"
#include "ui/app_icon.h"
#include "ui/dialog_template.h"
#include "ui/shell_open.h"
#include "ui/text_conversion.h"

namespace qf {
namespace {

constexpr int IDC_RESULTS_OK = 1;
constexpr int IDC_RESULTS_ICON = 2;
constexpr int kStatusColumnWidth = 75;
constexpr int kPathBytesRole = Qt::UserRole;

using K = ControlKind;
const CControlTemplate kControls[] = {
    {IDC_RESULTS_OK, K::PushButton, "OK", 222, 211, 50, 14},
    {IDC_RESULTS_ICON, K::Picture, "", 4, 4, 18, 17},
    {0, K::Label, "Quillforge - Reports", 29, 5, 86, 8},
    {0, K::Label, "Copyright \xC2\xA9 Tidewright. All rights reserved.", 29, 15, 137, 8},
    {0, K::GroupBox, "Results...", 6, 27, 266, 180},
    {IDC_RESULTS_LIST, K::ReportList, "", 12, 38, 253, 162},
};
const CDialogTemplate kResultsDialog = {277, 229, "Quillforge - Results", kControls};

// Blue arrow head, green tick, and a dark red cross for both failures.
QIcon StatusImage(unsigned code) {
    QPixmap image(16, 16);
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
        default:
            p.setPen(QPen(QColor(140, 0, 0), 2.5));
            p.drawLine(4, 4, 12, 12);
            p.drawLine(12, 4, 4, 12);
            break;
    }
    return QIcon(image);
}

const std::array<QIcon, 4>& StatusImages() {
    static const std::array<QIcon, 4> images = {StatusImage(0), StatusImage(1), StatusImage(2),
                                                StatusImage(3)};
    return images;
}

}  // namespace

CDlgResults::CDlgResults(QWidget* parent) : QDialog(parent) {
    setFont(DialogFont());
    setWindowTitle(QString::fromUtf8(kResultsDialog.caption));
    setWindowIcon(AppIcon());
    const CDialogUnits units(font());
    BuildControls(this, kResultsDialog, units);
    setFixedSize(units.X(kResultsDialog.cx), units.Y(kResultsDialog.cy));

    Control<QLabel>(this, IDC_RESULTS_ICON)->setPixmap(AppIcon().pixmap(32, 32));
    auto* ok = Control<QPushButton>(this, IDC_RESULTS_OK);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    m_list = Control<QTreeWidget>(this, IDC_RESULTS_LIST);
    m_list->setHeaderHidden(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSortingEnabled(false);
    m_list->header()->setSectionsClickable(false);
    m_list->setIconSize(QSize(16, 16));
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { OnOpenFile(); });
}

void CDlgResults::OnInitDialog() {
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({QStringLiteral("File Name"), QStringLiteral("Status")});
    m_list->header()->setStretchLastSection(false);
    m_list->setColumnWidth(0, m_list->contentsRect().width() - kStatusColumnWidth);
    m_list->setColumnWidth(1, kStatusColumnWidth);

    const std::size_t files = m_reportFiles.size();
    for (std::size_t i = 0; i < files; ++i) {
        const std::string& path = m_reportFiles[i];
        auto* row = new QTreeWidgetItem({ToQt(path)});
        row->setData(0, kPathBytesRole, QByteArray(path.data(), static_cast<qsizetype>(path.size())));
        const auto code = static_cast<unsigned>(ReportStatus(m_reportStatuses, i, files));
        if (code < StatusImages().size()) {
            row->setIcon(0, StatusImages()[code]);
            row->setText(1, ToQt(StatusText(code)));
        }
        m_list->addTopLevelItem(row);
    }
}

int CDlgResults::DoModal() {
    OnInitDialog();
    return exec();
}

void CDlgResults::OnOpenFile() {
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty()) return;
    const QByteArray bytes = selected.front()->data(0, kPathBytesRole).toByteArray();
    OpenDocument(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

}  // namespace qf
