#pragma once
// A file's unified diff in a read-only view: removed lines on red, added lines on
// green, hunk heads on blue, and line ends shown as marks where a change is in them.
// Marks are in another colour than the file's text, so that they are not taken for it.

#include <QColor>
#include <QDialog>
#include <QString>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class QPlainTextEdit;

namespace qf {

inline constexpr int IDC_DIFF_TEXT = 1100;
inline constexpr int IDC_DIFF_CLOSE = 1101;

enum class DiffLineKind { Header, Hunk, Context, Removed, Added, Note };

// One line of a diff as the view shows it.
struct CDiffLine {
    DiffLineKind kind = DiffLineKind::Context;
    std::string_view text;  // without its line end; CR bytes inside it are kept
    // The line end written as a visible mark after the text, "[CR LF]" or "[LF]"; empty
    // when none is shown. The view also shows a CR inside a line as "[CR]".
    std::string_view endMark;
    bool operator==(const CDiffLine&) const = default;
};

// The lines of one file's diff. Lines before the first hunk are headers; in a hunk the
// first byte tells the kind. Where a hunk's removed and added lines do not all end
// alike (CR LF, LF, or no line end at the end of the file), each of its changed lines
// shows its line end as a mark, so a line that differs only in its line break can be
// told from its twin; elsewhere no mark is shown. At most 'mostLines' lines are read.
std::vector<CDiffLine> DiffDisplayLines(std::string_view diff,
                                        std::size_t mostLines = static_cast<std::size_t>(-1));

// The background each kind of line is shown on.
QColor DiffLineBackground(DiffLineKind kind);

class CDlgDiff : public QDialog {
public:
    // A longer diff shows its first lines and says how many more it has: the view would
    // take seconds to lay out millions of lines.
    static constexpr std::size_t kMostLinesShown = 200000;

    // 'name' is the file's path as the window shows it; 'diff' is copied into the view,
    // at most 'mostLines' of its lines.
    CDlgDiff(QWidget* parent, const QString& name, std::string_view diff,
             std::size_t mostLines = kMostLinesShown);

    QPlainTextEdit* Text() const { return m_text; }

private:
    QPlainTextEdit* m_text = nullptr;
};

}  // namespace qf
