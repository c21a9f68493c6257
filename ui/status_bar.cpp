#include "ui/status_bar.h"

#include <QFrame>

#include "ui/control_ids.h"
#include "ui/dialog_template.h"

namespace qf {

CStatusBar::CStatusBar(QWidget* parent, int firstEdge, int secondEdge)
    : QWidget(parent), m_nFirstEdge(firstEdge), m_nSecondEdge(secondEdge) {
    SetControlId(this, IDC_STATUS_BAR);
    for (auto& part : m_parts) {
        part = new QLabel(this);
        part->setFrameShape(QFrame::Panel);
        part->setFrameShadow(QFrame::Sunken);
        part->setIndent(3);
        part->setTextFormat(Qt::PlainText);
    }
    setFixedHeight(m_parts[0]->sizeHint().height() + 6);
    m_progress = new QProgressBar(this);
    SetControlId(m_progress, IDC_PROGRESS);
    m_progress->setTextVisible(false);
    m_progress->hide();
}

void CStatusBar::SetText(int part, const QString& text) { m_parts.at(static_cast<std::size_t>(part))->setText(text); }

QString CStatusBar::Text(int part) const { return m_parts.at(static_cast<std::size_t>(part))->text(); }

QRect CStatusBar::PartRect(int part) const {
    return m_parts.at(static_cast<std::size_t>(part))->geometry();
}

void CStatusBar::resizeEvent(QResizeEvent*) {
    const int h = height() - 2;
    const int right = std::max(width(), m_nSecondEdge + 1);
    m_parts[0]->setGeometry(0, 2, m_nFirstEdge - 2, h);
    m_parts[1]->setGeometry(m_nFirstEdge, 2, m_nSecondEdge - m_nFirstEdge - 2, h);
    m_parts[2]->setGeometry(m_nSecondEdge, 2, right - m_nSecondEdge, h);
    m_progress->setGeometry(m_parts[2]->geometry());
}

}  // namespace qf
