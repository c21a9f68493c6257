/*
 * Lays out three text parts and a progress bar that shares the last part's rectangle. The
 * constructor fixes the two inner edges from the font, and each resize places the parts from those
 * edges. Full texts are kept apart from the labels, which hold only what fits, so a text can be
 * cut afresh whenever its part changes width.
 */
#include "ui/status_bar.h"

#include <QFontMetrics>
#include <QFrame>

#include <algorithm>

#include "ui/control_ids.h"
#include "ui/dialog_template.h"

namespace qf {

CStatusBar::CStatusBar(QWidget* parent, int firstEdge, int secondEdge, const QString& widest0,
                       const QString& widest1)
    : QWidget(parent), m_nFirstEdge(firstEdge), m_nSecondEdge(secondEdge) {
    SetControlId(this, IDC_STATUS_BAR);
    // Its own background: nothing of the dialog behind it shows through.
    setAutoFillBackground(true);
    for (auto& part : m_parts) {
        part = new QLabel(this);
        part->setFrameShape(QFrame::Panel);
        part->setFrameShadow(QFrame::Sunken);
        part->setIndent(3);
        // Plain text keeps a "<" in a text from being read as markup.
        part->setTextFormat(Qt::PlainText);
    }
    setFixedHeight(m_parts[0]->sizeHint().height() + 6);
    const QFontMetrics metrics(m_parts[0]->font());
    const int margin = 2 * (m_parts[0]->frameWidth() + m_parts[0]->indent()) + 4;
    if (!widest0.isEmpty()) {
        // The first part is 2 pixels narrower than its edge. With an edge of 100, a margin of 12
        // and a text of 120, it grows by 132 - 98 = 34; the second edge moves along, so the second
        // part keeps its width.
        const int grow = std::max(0, metrics.horizontalAdvance(widest0) + margin - (m_nFirstEdge - 2));
        m_nFirstEdge += grow;
        m_nSecondEdge += grow;
    }
    if (!widest1.isEmpty()) {
        m_nSecondEdge = std::max(m_nSecondEdge, m_nFirstEdge + metrics.horizontalAdvance(widest1) + margin + 2);
    }
    // Created after the labels, so it is stacked above them.
    m_progress = new QProgressBar(this);
    SetControlId(m_progress, IDC_PROGRESS);
    m_progress->setTextVisible(false);
    m_progress->hide();
}

void CStatusBar::SetText(int part, const QString& text) {
    // at() throws for a part outside 0 to 2, a negative one included.
    m_texts.at(static_cast<std::size_t>(part)) = text;
    ShowText(part);
}

QString CStatusBar::Text(int part) const { return m_texts.at(static_cast<std::size_t>(part)); }

void CStatusBar::ShowText(int part) {
    QLabel* label = m_parts.at(static_cast<std::size_t>(part));
    const QString& text = m_texts[static_cast<std::size_t>(part)];
    const int room = label->contentsRect().width() - 2 * label->indent();
    const QString shown = label->fontMetrics().elidedText(text, Qt::ElideRight, std::max(0, room));
    label->setText(shown);
    label->setToolTip(shown == text ? QString() : text);
}

QRect CStatusBar::PartRect(int part) const {
    return m_parts.at(static_cast<std::size_t>(part))->geometry();
}

void CStatusBar::resizeEvent(QResizeEvent*) {
    const int h = height() - 2;
    // In a bar narrower than the second edge, the last part still gets a width of 1.
    const int right = std::max(width(), m_nSecondEdge + 1);
    m_parts[0]->setGeometry(0, 2, m_nFirstEdge - 2, h);
    m_parts[1]->setGeometry(m_nFirstEdge, 2, m_nSecondEdge - m_nFirstEdge - 2, h);
    m_parts[2]->setGeometry(m_nSecondEdge, 2, right - m_nSecondEdge, h);
    m_progress->setGeometry(m_parts[2]->geometry());
    // The new widths change how much of each text fits.
    for (int part = 0; part < 3; ++part) ShowText(part);
}

}  // namespace qf
