#pragma once
// The preview shown after the preview job: one row per file that would change, with
// the number of changes Go would make in it, in list order. Double-click or Enter on a
// row shows that file's diff; "Go" closes the preview and runs the edit.

#include <QAbstractTableModel>
#include <QDialog>
#include <QPointer>

#include <functional>
#include <string>
#include <utility>

#include "engine/preview_job.h"
#include "ui/diff_view.h"

class QTableView;

namespace qf {

inline constexpr int IDC_PREVIEW_SUMMARY = 1110;
inline constexpr int IDC_PREVIEW_LIST = 1111;
inline constexpr int IDC_PREVIEW_GO = 1112;
inline constexpr int IDC_PREVIEW_CLOSE = 1113;

// Column 0 the file's path, column 1 its number of changes. It holds the preview's
// result; no row is built until the view shows it, so 20,000 rows cost nothing to open.
class CPreviewModel : public QAbstractTableModel {
public:
    CPreviewModel(CPreviewResult result, QObject* parent)
        : QAbstractTableModel(parent), m_result(std::move(result)) {}

    const CPreviewResult& Result() const { return m_result; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const CPreviewResult m_result;
};

class CDlgPreview : public QDialog {
public:
    CDlgPreview(QWidget* parent, CPreviewResult result);

    // Run by "Go" once the preview has closed.
    std::function<void()> m_onGo;

    // Shows the diff of a row in its own window over the preview (not waited for).
    void OnShowDiff(int row);
    void OnGo();

    QTableView* List() const { return m_list; }
    // The diff window last opened, while it is open.
    CDlgDiff* DiffView() const { return m_diff; }
    const CPreviewResult& Result() const { return m_model->Result(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CPreviewModel* m_model = nullptr;
    QTableView* m_list = nullptr;
    QPointer<CDlgDiff> m_diff;
};

}  // namespace qf
