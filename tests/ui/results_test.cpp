#include "ui/results_dlg.h"

#include <QHeaderView>
#include <QTest>

#include <gmock/gmock.h>

#include "tests/ui/dialog_fixture.h"
#include "ui/text_conversion.h"

namespace qf::test {
namespace {

using ::testing::ElementsAre;

// Each row as "path | status".
std::vector<std::string> Rows(const CDlgResults& report) {
    std::vector<std::string> rows;
    QTreeWidget* list = report.List();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows.push_back(FromQt(list->topLevelItem(i)->text(0)) + " | " +
                       FromQt(list->topLevelItem(i)->text(1)));
    return rows;
}

using ResultsTest = DialogTest;

TEST_F(ResultsTest, RowsShowEachFilesMostTellingOutcome) {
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
        EXPECT_EQ(report.List()->headerItem()->text(0), "File Name");
        EXPECT_EQ(report.List()->headerItem()->text(1), "Status");
        EXPECT_EQ(report.List()->columnWidth(1), 75);
        EXPECT_EQ(report.List()->columnWidth(0), report.List()->contentsRect().width() - 75);
    }
}

TEST_F(ResultsTest, OneRowSelectableHeaderDoesNotSortDoubleClickOpens) {
    CDlgResults report;
    report.m_reportFiles = {"/z.htm", "/a.htm"};
    report.m_reportStatuses = {1, 0};
    report.OnInitDialog();
    report.show();
    QTreeWidget* list = report.List();
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
    QTest::mouseClick(list->header()->viewport(), Qt::LeftButton, {},
                      QPoint(list->header()->sectionPosition(0) + 5, 5));
    EXPECT_THAT(Rows(report), ElementsAre("/z.htm | Updated", "/a.htm | Unchanged"));

    const QRect second = list->visualItemRect(list->topLevelItem(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_THAT(opened, ElementsAre("/a.htm"));
    QTest::keyClick(&report, Qt::Key_Return);
    EXPECT_FALSE(report.isVisible());

    // A screenshot for a person to look at.
    report.show();
    report.grab().save(QStringLiteral(QF_SCREENSHOT_DIR "/results-dialog.png"));
}

}  // namespace
}  // namespace qf::test
