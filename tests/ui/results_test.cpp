/*
 * Fills the results dialog's vectors by hand, runs OnInitDialog and compares what its table and
 * totals show, so no edit run is needed. The vectors have to be set before OnInitDialog, since the
 * tests read the rows right after it. Statuses lie one criterion after another, with one entry per
 * file in each block. Tests that click, press keys or measure the layout also show the dialog
 * first.
 */
#include "ui/results_dlg.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <gmock/gmock.h>

#include "tests/ui/dialog_fixture.h"
#include "ui/text_conversion.h"

namespace qf::test {
namespace {

using ::testing::ElementsAre;

// Each row as "path | status".
std::vector<std::string> Rows(const CDlgResults& report) {
    // Reads the model and not the painted view, so the dialog need not be shown and rows scrolled
    // out of sight count too.
    std::vector<std::string> rows;
    const QAbstractItemModel* model = report.List()->model();
    for (int i = 0; i < model->rowCount(); ++i)
        rows.push_back(FromQt(model->index(i, 0).data().toString()) + " | " +
                       FromQt(model->index(i, 1).data().toString()));
    return rows;
}

using ResultsTest = DialogTest;

TEST_F(ResultsTest, RowsShowEachFilesMostTellingOutcome) {
    // With two files and two criteria, {0, 2, 1, 0} means /a got 0 then 1, and /b got 2 then 0. An
    // outcome of 0 gives way to the other one, so the rows read "Updated" and "Not found".
    const struct {
        const char* name;
        std::vector<std::string> files;
        std::vector<unsigned> statuses;
        std::vector<std::string> rows;
    } cases[] = {
        {"one criterion", {"/a", "/b", "/c"}, {1, 0, 3}, {"/a | Updated", "/b | Unchanged", "/c | Read only"}},
        {"two criteria", {"/a", "/b"}, {0, 2, 1, 0}, {"/a | Updated", "/b | Not found"}},
        {"no files", {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDlgResults report;
        report.m_reportFiles = c.files;
        report.m_reportStatuses = c.statuses;
        report.OnInitDialog();
        EXPECT_EQ(Rows(report), c.rows);
        EXPECT_EQ(report.windowTitle(), "Quillforge - Results");
        const QAbstractItemModel* model = report.List()->model();
        EXPECT_EQ(model->headerData(0, Qt::Horizontal), "File Name");
        EXPECT_EQ(model->headerData(1, Qt::Horizontal), "Status");
        EXPECT_EQ(report.List()->columnWidth(1), 75);
    }
}

// A file the run edited under another row's path names that path; the whole text is
// also the cell's tip, as the column is narrow. Without the paths (an undo's report)
// the outcome still reads.
TEST_F(ResultsTest, SameFileRowsNameThePathTheFileWasEditedUnder) {
    // Each sameAs entry is an index into the files, and a file with no other row to point at holds
    // its own. In {2, 1, 2} the first entry sends /link to /real, while /other and /real name
    // themselves.
    const struct {
        const char* name;
        std::vector<std::size_t> sameAs;
        std::vector<std::string> rows;
    } cases[] = {
        {"with the paths", {2, 1, 2},
         {"/link | Same file as /real", "/other | Updated", "/real | Updated"}},
        {"without them", {}, {"/link | Same file", "/other | Updated", "/real | Updated"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDlgResults report;
        report.m_reportFiles = {"/link", "/other", "/real"};
        // Two criteria over three files: /link has 5 in both blocks, /other has 1 then 0, and
        // /real has 1 twice.
        report.m_reportStatuses = {5, 1, 1, 5, 0, 1};
        report.m_reportSameAs = c.sameAs;
        report.OnInitDialog();
        EXPECT_EQ(Rows(report), c.rows);
        const QAbstractItemModel* model = report.List()->model();
        // Cuts the path off the expected row: "/link | Same file as /real" leaves "Same file as
        // /real", which the tip must equal.
        EXPECT_EQ(FromQt(model->index(0, 1).data(Qt::ToolTipRole).toString()),
                  c.rows[0].substr(c.rows[0].find("| ") + 2));
        EXPECT_FALSE(model->index(0, 0).data(Qt::DecorationRole).isNull());
    }
}

TEST_F(ResultsTest, OneRowSelectableHeaderDoesNotSortDoubleClickOpens) {
    CDlgResults report;
    // The names are out of alphabetical order on purpose, as a sort by the header click would then
    // swap the rows and be noticed.
    report.m_reportFiles = {"/z.htm", "/a.htm"};
    report.m_reportStatuses = {1, 0};
    report.OnInitDialog();
    report.show();
    QTableView* list = report.List();
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
    // The click lands five pixels inside the first header section, clear of its edge, where a
    // press could start a resize instead.
    QTest::mouseClick(list->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(list->horizontalHeader()->sectionPosition(0) + 5, 5));
    EXPECT_THAT(Rows(report), ElementsAre("/z.htm | Updated", "/a.htm | Unchanged"));

    const QRect second = list->visualRect(list->model()->index(1, 0));
    // A single click comes before the double click, and a single entry in opened then shows that
    // only the double click opens a file.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_THAT(opened, ElementsAre("/a.htm"));
    EXPECT_TRUE(messages.empty());
    // From here on opening reports a missing file, so the same double click must produce a message
    // naming the path and the reason.
    openOutcome = OpenOutcome::Missing;
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_THAT(messages, ElementsAre("Cannot open /a.htm: there is no such file (it may have been "
                                      "moved or deleted)."));
    // Return closes the dialog, which is why it is shown again before the screenshot.
    QTest::keyClick(&report, Qt::Key_Return);
    EXPECT_FALSE(report.isVisible());

    // A screenshot for a person to look at.
    report.show();
    report.grab().save(QStringLiteral(QF_SCREENSHOT_DIR "/results-dialog.png"));
}

// With more rows than fit, both columns still lie beside the scroll bar, so every
// "Status" word can be read whole.
TEST_F(ResultsTest, ColumnsFitBesideTheScrollBar) {
    CDlgResults report;
    for (int i = 0; i < 40; ++i) {
        report.m_reportFiles.push_back("/f" + std::to_string(i));
        report.m_reportStatuses.push_back(3);
    }
    report.OnInitDialog();
    report.show();
    // The scroll bar and the column widths are settled only once the pending show and layout
    // events have run.
    QApplication::processEvents();
    QTableView* list = report.List();
    EXPECT_TRUE(list->verticalScrollBar()->isVisible());
    // The viewport's width leaves out the vertical scroll bar, so a sum within it means that
    // neither column runs beneath the bar.
    EXPECT_LE(list->columnWidth(0) + list->columnWidth(1), list->viewport()->width());
    const QFontMetrics metrics(list->font());
    EXPECT_GE(list->columnWidth(1), metrics.horizontalAdvance(QStringLiteral("Read only")));
}

// The totals under the list, outcome by outcome with Updated first, and the Edits
// column: the replacements and additions of each file, empty on a "Same file" row;
// a report without counts (an undo's) has no such column.
TEST_F(ResultsTest, TotalsAndEditsColumn) {
    // In the edit run /e has status 5 and points at /a, so its cell is empty, while files without
    // edits show "0". An outcome nobody had is left out of the totals, and with no files the text
    // is empty.
    const struct {
        const char* name;
        std::vector<std::string> files;
        std::vector<unsigned> statuses;
        std::vector<std::size_t> sameAs;
        std::vector<unsigned> edits;
        const char* totals;
        std::vector<std::string> edited;  // column 2 of each row
        bool column;
    } cases[] = {
        {"edit run", {"/a", "/b", "/c", "/d", "/e"}, {1, 0, 3, 4, 5}, {0, 1, 2, 3, 0},
         {4, 0, 0, 0, 0}, "1 Updated, 1 Unchanged, 1 Read only, 1 Failed, 1 Same file",
         {"4", "0", "0", "0", ""}, true},
        {"undo", {"/a", "/b"}, {1, 1}, {}, {}, "2 Updated", {"", ""}, false},
        {"nothing", {}, {}, {}, {}, "", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDlgResults report;
        report.m_reportFiles = c.files;
        report.m_reportStatuses = c.statuses;
        report.m_reportSameAs = c.sameAs;
        report.m_reportEdits = c.edits;
        report.OnInitDialog();
        EXPECT_EQ(FromQt(report.TotalsText()), c.totals);
        std::vector<std::string> edited;
        const QAbstractItemModel* model = report.List()->model();
        // Column 2 is read even where it is hidden, so the undo case expects one empty text for
        // each of its two rows.
        for (int r = 0; r < model->rowCount(); ++r)
            edited.push_back(FromQt(model->index(r, 2).data().toString()));
        EXPECT_EQ(edited, c.edited);
        EXPECT_EQ(report.List()->isColumnHidden(2), !c.column);
    }
}

}  // namespace
}  // namespace qf::test
