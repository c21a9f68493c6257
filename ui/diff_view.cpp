/*
 * Sorts the lines of a unified diff by kind and writes them into a read-only text view.
 * DiffDisplayLines splits the text at LF, gives each line its kind and adds line end marks to the
 * hunks that need them. The CDlgDiff constructor then writes one text block per line, on the
 * colour DiffLineBackground gives, and ends with a count of the lines left out. The lines are
 * views into the caller's diff, which has to outlive them; the constructor has copied the text by
 * the time it returns.
 */
#include "ui/diff_view.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

#include "ui/app_icon.h"
#include "ui/dialog_template.h"
#include "ui/text_conversion.h"

namespace qf {
namespace {

constexpr std::string_view kCrLfMark = "[CR LF]";
constexpr std::string_view kLfMark = "[LF]";
constexpr std::string_view kCrMark = "[CR]";

// None is for a line at the end of a file with no line end, which the diff tells by a backslash
// line after it.
enum class LineEnd { CrLf, Lf, None };

using K = ControlKind;
// Growth is in halves, so 2 is all of it: 100 pixels of new width widen the text by 100 and move
// Close right by 100.
const CControlTemplate kControls[] = {
    {IDC_DIFF_TEXT, K::MultiLineEdit, "", 7, 7, 426, 250, kNoFlags, {0, 2, 0, 2}},
    {IDC_DIFF_CLOSE, K::PushButton, "Close", 383, 262, 50, 14, kNoFlags, {2, 0, 2, 0}},
};
const CDialogTemplate kDiffDialog = {440, 283, "Quillforge - Changes", kControls};

// The views leave out the LF. A final LF opens no further line, so a, LF, b, LF gives two lines;
// empty text gives none.
std::vector<std::string_view> SplitAtLf(std::string_view text, std::size_t mostLines) {
    std::vector<std::string_view> lines;
    std::size_t pos = 0;
    while (pos < text.size() && lines.size() < mostLines) {
        const std::size_t lf = text.find('\n', pos);
        const std::size_t end = lf == std::string_view::npos ? text.size() : lf;
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return lines;
}

}  // namespace

// An unlimited count is passed on as it is, since adding 1 to the largest size_t would wrap to 0
// and read nothing.
std::vector<CDiffLine> DiffDisplayLines(std::string_view diff, std::size_t mostLines) {
    // One more line than shown, so that the last line shown knows whether a note on
    // its missing line end follows it.
    std::vector<std::string_view> raw =
        SplitAtLf(diff, mostLines == static_cast<std::size_t>(-1) ? mostLines : mostLines + 1);
    std::vector<CDiffLine> lines;
    lines.reserve(raw.size());
    std::vector<LineEnd> ends(raw.size(), LineEnd::Lf);
    bool inHunks = false;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const std::string_view line = raw[i];
        CDiffLine shown{DiffLineKind::Header, line, {}};
        if (line.starts_with("@@")) {
            // Stays true to the end: after the first hunk head, a removed line whose text is "--
            // x" reads "--- x" and has to count as removed, not as a header.
            inHunks = true;
            shown.kind = DiffLineKind::Hunk;
        } else if (inHunks && !line.empty()) {
            switch (line.front()) {
                case '-': shown.kind = DiffLineKind::Removed; break;
                case '+': shown.kind = DiffLineKind::Added; break;
                case '\\': shown.kind = DiffLineKind::Note; break;
                default: shown.kind = DiffLineKind::Context; break;
            }
        } else if (!inHunks && !line.starts_with("--- ") && !line.starts_with("+++ ")) {
            shown.kind = DiffLineKind::Note;  // what the diff says before its names
        }
        if (shown.kind == DiffLineKind::Removed || shown.kind == DiffLineKind::Added ||
            shown.kind == DiffLineKind::Context) {
            // Tested before the CR: with no LF behind it, a final CR belongs to the text and stays
            // in it.
            if (i + 1 < raw.size() && raw[i + 1].starts_with('\\')) {
                ends[i] = LineEnd::None;
            } else if (line.ends_with('\r')) {
                ends[i] = LineEnd::CrLf;
                shown.text.remove_suffix(1);
            }
        }
        lines.push_back(shown);
    }
    if (lines.size() > mostLines) lines.resize(mostLines);
    // Each hunk whose changed lines end in more than one way shows their ends.
    for (std::size_t first = 0; first < lines.size();) {
        if (lines[first].kind != DiffLineKind::Hunk) {
            ++first;
            continue;
        }
        std::size_t last = first + 1;
        while (last < lines.size() && lines[last].kind != DiffLineKind::Hunk) ++last;
        bool seen = false, mixed = false;
        LineEnd end = LineEnd::Lf;
        for (std::size_t i = first + 1; i < last; ++i) {
            if (lines[i].kind != DiffLineKind::Removed && lines[i].kind != DiffLineKind::Added)
                continue;
            // Comparing each changed line with the one before finds any difference in the hunk. A
            // removed line ending in CR LF and an added one ending in LF set 'mixed', and they get
            // "[CR LF]" and "[LF]".
            mixed = mixed || (seen && ends[i] != end);
            end = ends[i];
            seen = true;
        }
        for (std::size_t i = first + 1; mixed && i < last; ++i) {
            if (lines[i].kind != DiffLineKind::Removed && lines[i].kind != DiffLineKind::Added)
                continue;
            if (ends[i] == LineEnd::CrLf) lines[i].endMark = kCrLfMark;
            else if (ends[i] == LineEnd::Lf) lines[i].endMark = kLfMark;
        }
        first = last;
    }
    return lines;
}

QColor DiffLineBackground(DiffLineKind kind) {
    switch (kind) {
        case DiffLineKind::Removed: return QColor(255, 220, 220);
        case DiffLineKind::Added: return QColor(215, 245, 215);
        case DiffLineKind::Hunk: return QColor(220, 230, 250);
        case DiffLineKind::Header: return QColor(235, 235, 235);
        case DiffLineKind::Context:
        case DiffLineKind::Note: break;
    }
    return QColor(Qt::white);
}

CDlgDiff::CDlgDiff(QWidget* parent, const QString& name, std::string_view diff,
                   std::size_t mostLines)
    : QDialog(parent) {
    BuildDialog(this, kDiffDialog, DialogFont());
    // BuildDialog has set the title to the template's caption, so the name can only be added after
    // it.
    setWindowTitle(windowTitle() + QStringLiteral(": ") + name);
    setWindowIcon(AppIcon());
    connect(Control<QPushButton>(this, IDC_DIFF_CLOSE), &QPushButton::clicked, this,
            &QDialog::reject);

    m_text = Control<QPlainTextEdit>(this, IDC_DIFF_TEXT);
    m_text->setReadOnly(true);
    m_text->setUndoRedoEnabled(false);
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    const std::vector<CDiffLine> lines = DiffDisplayLines(diff, mostLines);
    std::size_t hidden = 0;
    if (!lines.empty() && lines.size() == mostLines) {
        // Both pointers lie in the diff's own buffer, because a line's text is a view of it.
        const std::string_view rest(lines.back().text.data() + lines.back().text.size(),
                                    diff.data() + diff.size() -
                                        (lines.back().text.data() + lines.back().text.size()));
        const std::size_t breaks = static_cast<std::size_t>(std::count(rest.begin(), rest.end(), '\n'));
        // The rest begins with the line end of the last line shown.
        hidden = breaks - (rest.ends_with('\n') ? 1 : 0);
    }
    if (diff.empty()) {
        m_text->setPlainText(QStringLiteral("The edits leave this file's content as it was."));
        return;
    }
    QTextCursor cursor(m_text->document());
    // The edit block makes the document treat the inserts as one change, completed at
    // endEditBlock, instead of one for each insert.
    cursor.beginEditBlock();
    // Marks are set apart from the file's own text by their colour.
    QTextCharFormat markFormat;
    markFormat.setForeground(QColor(0, 90, 170));
    markFormat.setFontItalic(true);
    bool first = true;
    const auto startLine = [&cursor, &first](DiffLineKind kind) {
        QTextBlockFormat block;
        block.setBackground(DiffLineBackground(kind));
        // A new document already has one empty block; inserting another for the first line would
        // leave a blank line on top.
        if (first) cursor.setBlockFormat(block);
        else cursor.insertBlock(block);
        first = false;
    };
    for (const CDiffLine& line : lines) {
        startLine(line.kind);
        QTextCharFormat textFormat;
        textFormat.setFontItalic(line.kind == DiffLineKind::Note);
        // A CR inside a line is shown as a mark too; the text between is the file's.
        std::string_view text = line.text;
        // Each pass writes the text before a CR, then the mark, and drops both from the front;
        // what follows the last CR is written after the loop.
        for (std::size_t cr; (cr = text.find('\r')) != std::string_view::npos;
             text.remove_prefix(cr + 1)) {
            cursor.insertText(ToQt(text.substr(0, cr)), textFormat);
            cursor.insertText(QString::fromLatin1(kCrMark.data(), kCrMark.size()), markFormat);
        }
        cursor.insertText(ToQt(text), textFormat);
        if (!line.endMark.empty())
            cursor.insertText(QString::fromUtf8(line.endMark.data(),
                                                static_cast<qsizetype>(line.endMark.size())),
                              markFormat);
    }
    if (hidden) {
        startLine(DiffLineKind::Note);
        cursor.insertText(hidden == 1 ? QStringLiteral("(1 more line is not shown)")
                                      : QStringLiteral("(%1 more lines are not shown)").arg(hidden),
                          markFormat);
    }
    cursor.endEditBlock();
    // The inserts carry the view's own cursor along; moving it back opens the view at the first
    // line.
    m_text->moveCursor(QTextCursor::Start);
}

}  // namespace qf
