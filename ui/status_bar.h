#pragma once
// The main dialog's status bar: three parts whose right edges lie at fixed pixel
// positions, the last reaching the right end, and a progress bar that lies over the
// last part while an edit job runs.

#include <QLabel>
#include <QProgressBar>
#include <QWidget>

#include <array>

namespace qf {

class CStatusBar : public QWidget {
public:
    // 'edges' are the right edges of the first two parts, in pixels; a part is made
    // wider when its longest usual text ('widest') would not fit in the font.
    CStatusBar(QWidget* parent, int firstEdge, int secondEdge, const QString& widest0 = {},
               const QString& widest1 = {});

    // A text wider than its part shows cut with "...", and whole as the part's tooltip.
    void SetText(int part, const QString& text);
    QString Text(int part) const;
    QRect PartRect(int part) const;
    QProgressBar* Progress() const { return m_progress; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowText(int part);

    std::array<QLabel*, 3> m_parts{};
    std::array<QString, 3> m_texts;
    int m_nFirstEdge, m_nSecondEdge;
    QProgressBar* m_progress;
};

}  // namespace qf
