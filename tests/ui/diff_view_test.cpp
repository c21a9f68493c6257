// The diff view: which line is which, the line-end marks, and what the view shows.

#include <QPlainTextEdit>
#include <QTextBlock>

#include <gtest/gtest.h>

#include "ui/diff_view.h"
#include "ui/text_conversion.h"

namespace qf {
namespace {

using K = DiffLineKind;
// These marks are compared with endMark, which DiffDisplayLines keeps apart from the line's text;
// the view then shows the two joined, as in "-one[LF]".
constexpr std::string_view kCrLf = "[CR LF]";
constexpr std::string_view kLf = "[LF]";

// One diff and the lines it must give, in order; the name tells in a failure which case broke.
struct LinesCase {
    const char* name;
    std::string diff;
    std::vector<CDiffLine> lines;
};

// Checks the kind, text and end mark of each line. Marks show up only where the line ends within
// one hunk differ, so a file that uses CR LF throughout is shown without them.
TEST(DiffDisplayLines, KindsAndLineEndMarks) {
    const std::string head = "--- a/f.txt\n+++ b/f.txt\n";
    const std::vector<CDiffLine> heads = {{K::Header, "--- a/f.txt", {}},
                                          {K::Header, "+++ b/f.txt", {}}};
    // Works on a copy of the two header lines, so the cases cannot affect one another.
    const auto with = [&heads](std::vector<CDiffLine> rest) {
        std::vector<CDiffLine> all = heads;
        all.insert(all.end(), rest.begin(), rest.end());
        return all;
    };
    // Where the last line gains an end, "-end" has no line end and gets no mark, while "+end" and
    // "+more" are marked CR LF. With two hunks, the first uses LF throughout and stays bare; the
    // second sets CR LF against LF, so both its lines are marked. Inside a hunk the first
    // character decides the kind: "--- x" is the removed line "-- x", not a header.
    const LinesCase cases[] = {
        {"same line ends: no marks, CR kept out of the text",
         head + "@@ -1,2 +1,2 @@\n a\r\n-old\r\n+new\r\n",
         with({{K::Hunk, "@@ -1,2 +1,2 @@", {}},
               {K::Context, " a", {}},
               {K::Removed, "-old", {}},
               {K::Added, "+new", {}}})},
        {"a line that differs only in its line end",
         head + "@@ -1 +1 @@\n-one\n+one\r\n",
         with({{K::Hunk, "@@ -1 +1 @@", {}}, {K::Removed, "-one", kLf}, {K::Added, "+one", kCrLf}})},
        {"a last line that gains a line end",
         head + "@@ -1 +1,2 @@\n-end\n\\ No newline at end of file\n+end\r\n+more\r\n",
         with({{K::Hunk, "@@ -1 +1,2 @@", {}},
               {K::Removed, "-end", {}},
               {K::Note, "\\ No newline at end of file", {}},
               {K::Added, "+end", kCrLf},
               {K::Added, "+more", kCrLf}})},
        {"marks stay in the hunk whose ends differ",
         head + "@@ -1 +1 @@\n-a\n+b\n@@ -9 +9 @@\n-c\r\n+c\n",
         with({{K::Hunk, "@@ -1 +1 @@", {}},
               {K::Removed, "-a", {}},
               {K::Added, "+b", {}},
               {K::Hunk, "@@ -9 +9 @@", {}},
               {K::Removed, "-c", kCrLf},
               {K::Added, "+c", kLf}})},
        {"lines that look like headers inside a hunk, a CR inside a line",
         head + "@@ -1 +1 @@\n--- x\n++++ y\rz\n",
         with({{K::Hunk, "@@ -1 +1 @@", {}},
               {K::Removed, "--- x", {}},
               {K::Added, "++++ y\rz", {}}})},
        {"what the diff says before its names",
         "The file below is UTF-16LE text; its lines are shown decoded.\n" + head +
             "@@ -1 +1 @@\n-a\n+b\n",
         {{K::Note, "The file below is UTF-16LE text; its lines are shown decoded.", {}},
          {K::Header, "--- a/f.txt", {}},
          {K::Header, "+++ b/f.txt", {}},
          {K::Hunk, "@@ -1 +1 @@", {}},
          {K::Removed, "-a", {}},
          {K::Added, "+b", {}}}},
    };
    for (const LinesCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<CDiffLine> lines = DiffDisplayLines(c.diff);
        // The sizes must agree before the loop, which uses one index for both vectors.
        ASSERT_EQ(lines.size(), c.lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(lines[i].kind, c.lines[i].kind);
            EXPECT_EQ(lines[i].text, c.lines[i].text);
            EXPECT_EQ(lines[i].endMark, c.lines[i].endMark);
        }
    }
    // A long diff is read only as far as it is shown. (The lines point into the diff,
    // which must outlive them.)
    const std::string longDiff = head + "@@ -1 +1 @@\n-a\n+b\n";
    // The diff has five lines; a limit of 3 keeps the two headers and the hunk line and drops "-a"
    // and "+b".
    const std::vector<CDiffLine> cut = DiffDisplayLines(longDiff, 3);
    ASSERT_EQ(cut.size(), 3u);
    EXPECT_EQ(cut.back().text, "@@ -1 +1 @@");
}

// What a person reads in the view: one line per diff line with its mark, on the
// background of its kind.
std::vector<std::pair<std::string, QColor>> Shown(const CDlgDiff& view) {
    std::vector<std::pair<std::string, QColor>> shown;
    // Each text block gives one entry, so a diff line broken over two blocks would add an entry
    // and fail the comparison.
    for (QTextBlock b = view.Text()->document()->begin(); b.isValid(); b = b.next())
        shown.emplace_back(b.text().toStdString(), b.blockFormat().background().color());
    return shown;
}

// The hunk mixes LF and CR LF, so the removed and added lines carry marks, but the context line "
// a" does not. The CR inside the added line is shown as [CR]; DiffDisplayLines itself leaves such
// a CR in the text.
TEST(DiffView, ShowsEachLineOnItsKindsBackground) {
    CDlgDiff view(nullptr, QStringLiteral("/d/f.txt"),
                  "--- a/f.txt\n+++ b/f.txt\n@@ -1,2 +1,2 @@\n a\n-one\n+o\rne\r\n");
    const std::vector<std::pair<std::string, QColor>> expected = {
        {"--- a/f.txt", DiffLineBackground(K::Header)},
        {"+++ b/f.txt", DiffLineBackground(K::Header)},
        {"@@ -1,2 +1,2 @@", DiffLineBackground(K::Hunk)},
        {" a", DiffLineBackground(K::Context)},
        {"-one[LF]", DiffLineBackground(K::Removed)},
        {"+o[CR]ne[CR LF]", DiffLineBackground(K::Added)},
    };
    EXPECT_EQ(Shown(view), expected);
    // A screenshot of a change in a line break, for a person to look at.
    view.grab().save(QStringLiteral(QF_SCREENSHOT_DIR "/preview-diff-line-break.png"));
    EXPECT_TRUE(view.Text()->isReadOnly());
    EXPECT_EQ(view.windowTitle(), "Quillforge - Changes: /d/f.txt");
    // The expected colours above come from the same function as the view's, so that comparison
    // would pass even if both kinds shared one colour.
    EXPECT_NE(DiffLineBackground(K::Removed), DiffLineBackground(K::Added));

    // An empty diff gives a sentence rather than a blank view.
    CDlgDiff same(nullptr, QStringLiteral("/d/g.txt"), "");
    EXPECT_EQ(same.Text()->toPlainText(), "The edits leave this file's content as it was.");
}

// A diff longer than the view takes shows its first lines and how many it leaves out.
TEST(DiffView, ALongDiffSaysHowManyLinesItLeavesOut) {
    // Seven lines in all. The changed lines all end in CR LF, so no marks appear; the LF after the
    // headers and the hunk line does not count as a difference.
    const std::string diff = "--- a/f\n+++ b/f\n@@ -1,2 +1,2 @@\n-a\r\n-b\r\n+A\r\n+B\r\n";
    // The note comes on top of the limit: 4 shows four lines and then the note for the other 3, 6
    // leaves one line and needs the singular, and 7 fits exactly and has no note.
    const std::pair<std::size_t, std::string> cases[] = {
        {4, "--- a/f\n+++ b/f\n@@ -1,2 +1,2 @@\n-a\n(3 more lines are not shown)"},
        {6, "--- a/f\n+++ b/f\n@@ -1,2 +1,2 @@\n-a\n-b\n+A\n(1 more line is not shown)"},
        {7, "--- a/f\n+++ b/f\n@@ -1,2 +1,2 @@\n-a\n-b\n+A\n+B"},
    };
    for (const auto& [most, shown] : cases) {
        SCOPED_TRACE(most);
        CDlgDiff view(nullptr, QStringLiteral("/d/f"), diff, most);
        EXPECT_EQ(view.Text()->toPlainText().toStdString(), shown);
    }
}

}  // namespace
}  // namespace qf
