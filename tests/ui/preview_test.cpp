// The preview from the window: the files that would change with their counts, their
// diffs, nothing written, Cancel, Go from the preview, and the same diff as the batch
// tool's dry run.

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTextBlock>
#include <QTimer>

#include <atomic>
#include <functional>
#include <string_view>
#include <thread>

#include <sys/stat.h>

#include <gmock/gmock.h>

#include <QCheckBox>

#include "engine/file_edits.h"
#include "tests/batch/batch_process.h"
#include "tests/batch/diff_corpus.h"
#include "tests/ui/dialog_fixture.h"
#include "ui/control_ids.h"
#include "ui/dialog_job_host.h"
#include "ui/menus.h"
#include "ui/message_box.h"
#include "ui/preview_dlg.h"
#include "ui/text_conversion.h"

namespace qf::test {
namespace {

using ::testing::ElementsAre;

class PreviewTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        OpenDialog();
    }
    // Four files, one listed twice, and two replacements: three files would change.
    void ListFourFiles() {
        MakeFolder(temp / "w");
        MakeFolder(temp / "w/sub");
        WriteFile(temp / "w/1.htm", "old x\n");
        WriteFile(temp / "w/2.htm", "plain\n");
        WriteFile(temp / "w/3.htm", "x\n");
        WriteFile(temp / "w/sub/4.htm", "one\nold\n");
        Gather(temp / "w", "*.htm", true);
        dialog->Files().Insert(dialog->Files().Count(), temp / "w/3.htm");
        AddCriterion(0, "old", "new");
        AddCriterion(0, "x", "y");
    }
    // Chooses Preview in the Criteria menu and waits for the preview window.
    CDlgPreview* RunPreview() {
        FindCommand(dialog->MenuBar(), ID_PREVIEW)->trigger();
        EXPECT_TRUE(dialog->WaitForWorker(20000));
        QApplication::processEvents();  // the queued request that opens the preview
        return dialog->Preview();
    }
    static std::vector<std::string> Rows(const CDlgPreview& preview) {
        std::vector<std::string> rows;
        const QAbstractItemModel* model = preview.List()->model();
        for (int r = 0; r < model->rowCount(); ++r)
            rows.push_back(FromQt(model->index(r, 0).data().toString()) + " | " +
                           FromQt(model->index(r, 1).data().toString()));
        return rows;
    }
    static std::vector<std::string> DiffLines(const CDlgPreview& preview) {
        std::vector<std::string> lines;
        if (!preview.DiffView()) return lines;
        for (QTextBlock b = preview.DiffView()->Text()->document()->begin(); b.isValid(); b = b.next())
            lines.push_back(b.text().toStdString());
        return lines;
    }
};

TEST_F(PreviewTest, ListsTheFilesThatWouldChangeInListOrderAndWritesNothing) {
    FindCommand(dialog->MenuBar(), ID_PREVIEW)->trigger();
    EXPECT_THAT(messages, ElementsAre("You must have at least 1 edit criteria defined!"));
    EXPECT_FALSE(dialog->JobRunning());

    ListFourFiles();
    const auto filesBefore = TreeState(temp / "w/");
    const auto stateBefore = TreeState(folders.StateHome());
    EXPECT_EQ(FindCommand(dialog->MenuBar(), ID_PREVIEW)->text(), "&Preview");
    CDlgPreview* preview = RunPreview();
    ASSERT_NE(preview, nullptr);

    EXPECT_THAT(Rows(*preview), ElementsAre(temp / "w/1.htm | 2", temp / "w/3.htm | 1",
                                            temp / "w/sub/4.htm | 1"));
    EXPECT_EQ(Control<QLabel>(preview, IDC_PREVIEW_SUMMARY)->text(),
              "4 changes would be made in 3 files. Nothing has been written yet.");
    EXPECT_EQ(dialog->StatusBar()->Text(1), "Preview: 3 files would change");
    EXPECT_EQ(preview->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_TRUE(ControlsEnabled());
    EXPECT_FALSE(Ctl<QPushButton>(IDC_CANCEL_JOB)->isVisible());
    EXPECT_FALSE(dialog->StatusBar()->Progress()->isVisible());
    EXPECT_EQ(dialog->StatusBar()->Progress()->maximum(), 5);
    EXPECT_TRUE(messages.size() == 1 && nReports == 0);
    // Not a byte, inode or time of the files changed, and no journal was begun.
    EXPECT_EQ(TreeState(temp / "w/"), filesBefore);
    EXPECT_EQ(TreeState(folders.StateHome()), stateBefore);

    // A screenshot of the preview for a person to look at.
    preview->grab().save(QStringLiteral(QF_SCREENSHOT_DIR "/preview.png"));
    QTest::mouseClick(Control<QPushButton>(preview, IDC_PREVIEW_CLOSE), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(dialog->Preview(), nullptr);
    EXPECT_EQ(TreeState(temp / "w/"), filesBefore);
}

// The preview runs a criterion with its options, as Go would.
TEST_F(PreviewTest, PatternCriteriaArePreviewedWithTheirOptions) {
    MakeFolder(temp / "p");
    WriteFile(temp / "p/1.htm", "color\r\nflavor TODO\r\nTodo todos\r\n");
    WriteFile(temp / "p/2.htm", "color\n");
    Gather(temp / "p", "*.htm", false);
    Ctl<QCheckBox>(IDC_REGEX)->setChecked(true);
    AddCriterion(0, "(col|flav)ou?r$", "${1}our");
    Ctl<QCheckBox>(IDC_REGEX)->setChecked(false);
    Ctl<QCheckBox>(IDC_MATCH_CASE)->setChecked(false);
    Ctl<QCheckBox>(IDC_WHOLE_WORD)->setChecked(true);
    AddCriterion(0, "todo", "done");
    const auto filesBefore = TreeState(temp / "p/");
    CDlgPreview* preview = RunPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_THAT(Rows(*preview), ElementsAre(temp / "p/1.htm | 2", temp / "p/2.htm | 1"));
    EXPECT_EQ(Control<QLabel>(preview, IDC_PREVIEW_SUMMARY)->text(),
              "3 changes would be made in 2 files. Nothing has been written yet.");
    // The diff of the first row shows what the pattern and the any-case word made.
    preview->OnShowDiff(0);
    QApplication::processEvents();
    EXPECT_THAT(DiffLines(*preview),
                ElementsAre("--- a/1.htm", "+++ b/1.htm", "@@ -1,3 +1,3 @@", "-color", "-flavor TODO",
                            "-Todo todos", "+colour", "+flavor done", "+done todos"));
    EXPECT_EQ(TreeState(temp / "p/"), filesBefore);
    EXPECT_TRUE(messages.empty());
}

TEST_F(PreviewTest, DoubleClickAndEnterShowARowsDiff) {
    ListFourFiles();
    const auto before = TreeState(temp / "w/");
    CDlgPreview* preview = RunPreview();
    ASSERT_NE(preview, nullptr);
    QTableView* list = preview->List();

    const QRect third = list->visualRect(list->model()->index(2, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, third.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, third.center());
    ASSERT_NE(preview->DiffView(), nullptr);
    EXPECT_THAT(DiffLines(*preview), ElementsAre("--- a/sub/4.htm", "+++ b/sub/4.htm",
                                                 "@@ -1,2 +1,2 @@", " one", "-old", "+new"));
    EXPECT_EQ(preview->DiffView()->windowTitle(), ToQt("Quillforge - Changes: " + temp / "w/sub/4.htm"));
    EXPECT_TRUE(preview->DiffView()->Text()->isReadOnly());
    // A screenshot of the diff for a person to look at.
    preview->DiffView()->grab().save(QStringLiteral(QF_SCREENSHOT_DIR "/preview-diff.png"));
    QTest::mouseClick(Control<QPushButton>(preview->DiffView(), IDC_DIFF_CLOSE), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(preview->DiffView(), nullptr);

    // Enter shows the current row's diff, and nothing else: Go stays a click of its own.
    list->setFocus();
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_NE(preview->DiffView(), nullptr);
    EXPECT_THAT(DiffLines(*preview),
                ElementsAre("--- a/1.htm", "+++ b/1.htm", "@@ -1 +1 @@", "-old x", "+new y"));
    EXPECT_TRUE(preview->isVisible());
    EXPECT_FALSE(dialog->JobRunning());
    EXPECT_EQ(TreeState(temp / "w/"), before);
}

TEST_F(PreviewTest, GoFromThePreviewRunsTheEdit) {
    ListFourFiles();
    CDlgPreview* preview = RunPreview();
    ASSERT_NE(preview, nullptr);
    QTest::mouseClick(Control<QPushButton>(preview, IDC_PREVIEW_GO), Qt::LeftButton);
    ASSERT_TRUE(dialog->WaitForWorker(20000));
    QApplication::processEvents();
    EXPECT_EQ(dialog->Preview(), nullptr);

    EXPECT_EQ(ReadFile(temp / "w/1.htm"), "new y\n");
    EXPECT_EQ(ReadFile(temp / "w/2.htm"), "plain\n");
    EXPECT_EQ(ReadFile(temp / "w/3.htm"), "y\n");
    EXPECT_EQ(ReadFile(temp / "w/sub/4.htm"), "one\nnew\n");
    // The preview counted what Go made.
    EXPECT_EQ(dialog->StatusBar()->Text(1), "4 changes made in 5 files");
    EXPECT_EQ(nReports, 1);
}

// The job waits on a file-access message when Cancel is clicked: it stops once the
// message is gone, and no preview opens.
TEST_F(PreviewTest, CancelStopsThePreview) {
    ListFourFiles();
    dialog->Files().Insert(0, temp / "gone/a.htm");  // its folder does not exist: no box
    AddCriterion(4, "", "END");
    const auto before = TreeState(temp / "w/");
    // The job's first progress request waits, on the worker, until Cancel is pressed.
    std::atomic<bool> waiting{false};
    dialog->JobHost().m_onRequest = [&](const char* request) {
        if (std::string_view(request) != "progress" || waiting.exchange(true)) return;
        while (!dialog->m_bCancelRequested) std::this_thread::yield();
    };

    FindCommand(dialog->MenuBar(), ID_PREVIEW)->trigger();
    while (!waiting) QApplication::processEvents();
    EXPECT_TRUE(Ctl<QPushButton>(IDC_CANCEL_JOB)->isVisible());
    EXPECT_FALSE(Ctl<QPushButton>(IDC_GO)->isEnabled());
    dialog->UpdateMenuBarStates();  // as the Criteria menu does when it opens
    EXPECT_FALSE(FindCommand(dialog->MenuBar(), ID_PREVIEW)->isEnabled());
    QTest::mouseClick(Ctl<QPushButton>(IDC_CANCEL_JOB), Qt::LeftButton);
    ASSERT_FALSE(dialog->JobRunning());
    dialog->JobHost().m_onRequest = {};
    QApplication::processEvents();

    EXPECT_EQ(dialog->Preview(), nullptr);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(dialog->StatusBar()->Text(1), "Preview cancelled");
    EXPECT_FALSE(Ctl<QPushButton>(IDC_CANCEL_JOB)->isVisible());
    EXPECT_FALSE(dialog->StatusBar()->Progress()->isVisible());
    EXPECT_TRUE(ControlsEnabled());
    dialog->UpdateMenuBarStates();
    EXPECT_TRUE(FindCommand(dialog->MenuBar(), ID_PREVIEW)->isEnabled());
    EXPECT_EQ(TreeState(temp / "w/"), before);
}

// The window's preview and the batch tool's dry run show the same diff for the same
// files and edits, and that diff, applied by git and by patch, gives the bytes Go writes.
TEST_F(PreviewTest, SameDiffAsTheBatchToolAndItApplies) {
    ASSERT_TRUE(HaveGitAndPatch()) << "git and patch are needed (scripts/install-deps.sh installs them)";
    BuildDiffCorpus(temp / "win/");
    Gather(temp / "win", "*.txt", true);
    AddCriterion(0, "old", "NEW");
    AddCriterion(0, "drop me", "");
    CDlgPreview* preview = RunPreview();
    ASSERT_NE(preview, nullptr);
    std::string shown;
    for (const CPreviewFile& file : preview->Result().files) shown += preview->Result().DiffOf(file);
    EXPECT_EQ(preview->Result().files.size(), 8u);

    std::vector<std::string> args = {"-q", "-n", "--diff", "-f", temp / "win", "-s", "-t", "*.txt"};
    args.insert(args.end(), kDiffCorpusEdits.begin(), kDiffCorpusEdits.end());
    const CBatchResult dry = RunBatchTool(args);
    ASSERT_EQ(dry.nExitStatus, 0) << dry.err;
    EXPECT_EQ(dry.out, shown + "8 changes would be made in 9 files\n");  // the dry run's summary

    QTest::mouseClick(Control<QPushButton>(preview, IDC_PREVIEW_GO), Qt::LeftButton);
    ASSERT_TRUE(dialog->WaitForWorker(20000));
    const auto expected = FileBytes(temp / "win/");
    EXPECT_EQ(expected.at("sub dir/deep.txt"), "x\nNEW\n");
    WriteFile(temp / "changes.diff", shown);
    BuildDiffCorpus(temp / "git/");
    EXPECT_EQ(RunIn(temp / "git/", "git apply '" + temp / "changes.diff'"), 0) << shown;
    EXPECT_EQ(FileBytes(temp / "git/"), expected);
    BuildDiffCorpus(temp / "patch/");
    EXPECT_EQ(RunIn(temp / "patch/", "patch -p1 -s -i '" + temp / "changes.diff'"), 0) << shown;
    EXPECT_EQ(FileBytes(temp / "patch/"), expected);
}

// A file Go could not write is listed as "cannot be read", its reason as the tip,
// and no box is raised.
TEST_F(PreviewTest, ListsFilesThatCannotBeReadWithoutABox) {
    MakeFolder(temp / "w");
    WriteFile(temp / "w/a.htm", "old\n");
    WriteFile(temp / "w/r.htm", "old\n");
    ASSERT_EQ(chmod((temp / "w/r.htm").c_str(), 0444), 0);
    Gather(temp / "w", "*.htm", false);
    dialog->Files().Insert(dialog->Files().Count(), temp / "w/gone.htm");
    AddCriterion(0, "old", "new");
    AddCriterion(4, "", "end");
    CDlgPreview* preview = RunPreview();
    ASSERT_NE(preview, nullptr);

    EXPECT_TRUE(messages.empty());
    EXPECT_THAT(Rows(*preview), ElementsAre(temp / "w/a.htm | 2", temp / "w/r.htm | cannot be read",
                                            temp / "w/gone.htm | cannot be read"));
    const QAbstractItemModel* model = preview->List()->model();
    EXPECT_EQ(model->index(1, 1).data(Qt::ToolTipRole).toString(), "no one may write to it");
    EXPECT_EQ(model->index(2, 1).data(Qt::ToolTipRole).toString(), "No such file or directory");
    EXPECT_EQ(Control<QLabel>(preview, IDC_PREVIEW_SUMMARY)->text(),
              "2 changes would be made in 1 file. Nothing has been written yet. 2 files cannot "
              "be read.");
    EXPECT_EQ(dialog->StatusBar()->Text(1), "Preview: 1 file would change");
    // Nothing read: no diff to show.
    preview->List()->setCurrentIndex(model->index(1, 0));
    QTest::keyClick(preview->List(), Qt::Key_Return);
    EXPECT_EQ(preview->DiffView(), nullptr);
    preview->close();
}

}  // namespace
}  // namespace qf::test
