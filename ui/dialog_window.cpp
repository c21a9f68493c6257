// The main dialog as a window: its size and place, closing without losing work, and the
// texts that follow the lists.

#include <QCloseEvent>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>

#include <cstdio>
#include <sstream>

#include "ui/control_ids.h"
#include "ui/criteria_list_file.h"
#include "ui/dialog_template.h"
#include "ui/message_box.h"
#include "ui/quillforge_dlg.h"
#include "ui/text_conversion.h"

namespace qf {
namespace {

std::string Counted(int count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

bool CQuillforgeDlg::MayClose() {
    const int files = m_files.Count();
    const int criteria = m_criteria ? m_criteria->CriterionCount() : 0;
    const bool unsaved = criteria > 0 && m_criteria->ChangedSinceSaved();
    if (files == 0 && !unsaved) return true;
    std::string held;
    if (files > 0) held = Counted(files, "file listed", "files listed");
    if (unsaved) {
        if (!held.empty()) held += " and ";
        held += Counted(criteria, "criterion", "criteria") + " not saved";
    }
    const std::string text = "Close Quillforge? The window holds " + held +
                             ", which will be lost when it closes.";
    switch (AskBeforeClosing(this, ToQt(text), unsaved)) {
        case CloseAnswer::Save: return SaveCriteriaListAs(this, *m_criteria);
        case CloseAnswer::Close: return true;
        case CloseAnswer::Stay: break;
    }
    return false;
}

void CQuillforgeDlg::OnExit() { OnClose(true); }

void CQuillforgeDlg::OnEditCriterion() {
    if (m_criteria) m_criteria->EditSelectedCriterion();
}

void CQuillforgeDlg::OnListsChanged() {
    // A preview's count told of the lists as they were.
    if (m_statusBar->Text(1).startsWith(QStringLiteral("Preview: "))) m_statusBar->SetText(1, QString());
}

void CQuillforgeDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    LayOutWindow();
}

void CQuillforgeDlg::LayOutWindow() {
    if (!m_menuBar || !m_client) return;
    const int menuHeight = m_menuBar->sizeHint().height();
    m_menuBar->setGeometry(0, 0, width(), menuHeight);
    m_client->setGeometry(0, menuHeight, width(), height() - menuHeight);
    if (!m_bLaidOut) return;
    const QSize grown = ApplyGrowth(m_client);
    // The criterion row moves down by half the new height, as its template growth says.
    m_criteria->Stretch(grown.width(), grown.height() / 2);
}

std::string CQuillforgeDlg::WindowPlaceText() const {
    const bool maximized = isMaximized();
    const QRect normal = maximized ? normalGeometry() : QRect(pos(), size());
    return std::to_string(normal.x()) + " " + std::to_string(normal.y()) + " " +
           std::to_string(normal.width()) + " " + std::to_string(normal.height()) + " " +
           (maximized ? "1" : "0");
}

// A place that no screen shows any more is not taken: the window keeps its own.
void CQuillforgeDlg::RestoreWindowPlace() {
    std::istringstream fields(m_strWindowPlace);
    int x = 0, y = 0, cx = 0, cy = 0, maximized = 0;
    if (!(fields >> x >> y >> cx >> cy >> maximized)) return;
    resize(std::max(cx, minimumWidth()), std::max(cy, minimumHeight()));
    if (QGuiApplication::screenAt(QPoint(x, y) + QPoint(20, 20))) move(x, y);
    if (maximized == 1) setWindowState(windowState() | Qt::WindowMaximized);
}

}  // namespace qf
