// "Undo Last Run" in the Criteria menu: enabled while a run is kept, asks first, and
// undoes the run as a job with the report and status texts of Go.

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <chrono>

#include <gmock/gmock.h>

#include "engine/kept_runs.h"
#include "platform/local_time.h"
#include "tests/ui/dialog_fixture.h"
#include "ui/control_ids.h"
#include "ui/menus.h"
#include "ui/message_box.h"
#include "ui/text_conversion.h"
#include "ui/undo_runs_dlg.h"

namespace qf::test {
namespace {

using ::testing::ElementsAre;

// Drives whole runs through the dialog's own controls and menus on files in a temporary folder.
// Questions go to a hook that records the text and returns answer, so no box blocks the test.
class UndoMenuTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        // The hook reads answer when the question comes, so a test can change it after SetUp. It
        // also checks that the question belongs to the dialog.
        SetQuestionHook([this](QWidget* owner, const QString& text) {
            questions.push_back(FromQt(text));
            EXPECT_EQ(owner, dialog.get());
            return answer;
        });
        OpenDialog();
        Ctl<QCheckBox>(IDC_SHOW_REPORT)->setChecked(true);
    }
    void TearDown() override {
        // The hook holds a pointer to this fixture, so it has to go before the fixture does.
        SetQuestionHook({});
        DialogTest::TearDown();
    }
    // Gathers the .htm files of the temporary folder and runs one replacement on them.
    void EditRun(const char* from, const char* to) {
        Ctl<QComboBox>(IDC_FOLDER)->setEditText(ToQt(temp.path()));
        Ctl<QComboBox>(IDC_FILTER)->setEditText(QStringLiteral("*.htm"));
        // Files and criteria of an earlier call are dropped, so that a second run in the same test
        // makes one replacement only.
        dialog->Files().RemoveAllFiles();
        dialog->OnAddFiles();
        // Gathering runs as a job, and OnGo needs the finished list, so the wait cannot be left
        // out.
        ASSERT_TRUE(dialog->WaitForWorker(20000));
        dialog->Criteria().RemoveAllCriteria();
        Ctl<QComboBox>(IDC_KIND)->setCurrentIndex(0);
        Ctl<QPlainTextEdit>(IDC_THIS)->setPlainText(QString::fromUtf8(from));
        Ctl<QPlainTextEdit>(IDC_WITH)->setPlainText(QString::fromUtf8(to));
        dialog->Criteria().AddCriterion();
        dialog->OnGo();
        ASSERT_TRUE(dialog->WaitForWorker(20000));
        QApplication::processEvents();
    }
    QMenu* CriteriaMenu() const { return dialog->MenuBar()->actions()[1]->menu(); }
    // The item as the user finds it: the menu opened from the menu bar, so its states
    // are brought up to date.
    QAction* UndoItem() {
        QMenu* menu = CriteriaMenu();
        QMenuBar* bar = dialog->MenuBar();
        // A click on the title of a menu that is already open would close it, so the bar is
        // clicked only while the menu is hidden.
        if (!menu->isVisible())
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(bar->actions()[1]).center());
        // The menu must be on screen before its items can be clicked by their geometry.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(menu));
        QAction* item = FindCommand(menu, ID_UNDO_LAST_RUN);
        EXPECT_NE(item, nullptr);
        return item;
    }
    // Opens the menu through UndoItem, clicks the item where it is drawn and waits for the job.
    // When the answer is no, there is no job to wait for and the call still has to return true.
    void ChooseUndo() {
        QMenu* menu = CriteriaMenu();
        QAction* item = UndoItem();
        ASSERT_TRUE(item->isEnabled());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        ASSERT_TRUE(dialog->WaitForWorker(20000));
        QApplication::processEvents();
    }

    std::vector<std::string> questions;
    bool answer = true;
};

TEST_F(UndoMenuTest, UndoLastRunPutsTheFormerFilesBack) {
    EXPECT_FALSE(UndoItem()->isEnabled());  // nothing kept yet
    // Hidden so that the next UndoItem opens the menu afresh and the item's state is worked out
    // again after the run.
    CriteriaMenu()->hide();
    WriteFile(temp / "a.htm", "old a\n");
    WriteFile(temp / "b.htm", "old b\r\n");
    // This file holds no "old", so the run leaves it alone and it must be missing from the
    // question's count and from the undo report.
    WriteFile(temp / "c.htm", "nothing here\n");
    EditRun("old", "brand new");
    ASSERT_EQ(ReadFile(temp / "a.htm"), "brand new a\n");
    // EditRun has shown a report of its own, so the count starts again and the later 1 belongs to
    // the undo alone.
    nReports = 0;

    QAction* item = UndoItem();
    EXPECT_EQ(item->text(), "U&ndo Last Run...");
    EXPECT_TRUE(item->isEnabled());
    // A screenshot of the menu with the item, for a person to look at.
    CriteriaMenu()->grab().save(QStringLiteral(QF_SCREENSHOT_DIR "/undo-menu.png"));
    CriteriaMenu()->hide();
    // The run as kept before the undo, which keeps a run of its own in its place.
    const std::vector<CKeptRun> kept = ListKeptRuns(folders.JournalFolder());
    ASSERT_EQ(kept.size(), 1u);
    ChooseUndo();

    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "Undo the last run, of " + LocalTimeText(kept[0].nWhen) + "? It changed 2 files in " + temp.path() +
                                " (*.htm) (replace 'old' 'brand new').\n\nEvery file that still "
                                "holds what the run wrote gets its former content back; a file "
                                "changed since is left as it is.");
    EXPECT_EQ(ReadFile(temp / "a.htm"), "old a\n");
    // The CRLF line end has to come back too, since an undo restores the former bytes and not just
    // the words.
    EXPECT_EQ(ReadFile(temp / "b.htm"), "old b\r\n");
    EXPECT_EQ(ReadFile(temp / "c.htm"), "nothing here\n");
    EXPECT_THAT(messages, ElementsAre());
    EXPECT_EQ(dialog->StatusBar()->Text(1), "Run undone: 2 files put back");
    EXPECT_EQ(nReports, 1);
    EXPECT_THAT(reportFiles, ElementsAre(temp / "a.htm", temp / "b.htm"));
    EXPECT_THAT(reportStatuses, ElementsAre(1u, 1u));  // both "Updated"
    EXPECT_FALSE(dialog->Writing());
    EXPECT_FALSE(dialog->StatusBar()->Progress()->isVisible());
    EXPECT_EQ(dialog->StatusBar()->Progress()->maximum(), 4);
    // An override cursor left behind would stay over the whole application after the job.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // The undo is a run of its own: undoing it brings the edit back.
    ChooseUndo();
    EXPECT_EQ(ReadFile(temp / "a.htm"), "brand new a\n");
}

TEST_F(UndoMenuTest, NoAsAnswerChangesNothing) {
    WriteFile(temp / "a.htm", "old\n");
    EditRun("old", "new");
    // Set only after the run, so the answer applies to the undo's question.
    answer = false;
    ChooseUndo();
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_EQ(ReadFile(temp / "a.htm"), "new\n");
    EXPECT_EQ(ListKeptRuns(folders.JournalFolder()).size(), 1u);
}

TEST_F(UndoMenuTest, AFileChangedSinceIsLeftAloneAndTold) {
    WriteFile(temp / "a.htm", "old a\n");
    WriteFile(temp / "b.htm", "old b\n");
    EditRun("old", "new");
    // The new text still begins with what the run wrote, "new b", but the content as a whole
    // differs, and that is enough to leave the file alone.
    WriteFile(temp / "b.htm", "new b\nand a line by hand\n");
    ChooseUndo();
    EXPECT_EQ(ReadFile(temp / "a.htm"), "old a\n");
    EXPECT_EQ(ReadFile(temp / "b.htm"), "new b\nand a line by hand\n");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Run undone: 1 file put back, 1 file left as it is.\n" + (temp / "b.htm") +
                               ": left as it is: it has changed since the run");
    // Both files are reported, in list order: a.htm was put back and b.htm was not touched.
    EXPECT_THAT(reportStatuses, ElementsAre(1u, 0u));  // "Updated", "Unchanged"
}

// The real question box, answered with a click on Yes.
TEST_F(UndoMenuTest, RealQuestionBoxTakesTheAnswer) {
    // Without a hook the real message box opens and OnCommand does not return until it is
    // answered. The timer therefore has to be running before the command and do the clicking from
    // inside the box's own event loop.
    SetQuestionHook({});
    WriteFile(temp / "a.htm", "old\n");
    EditRun("old", "new");
    bool clicked = false;
    QTimer answerer;
    answerer.setInterval(10);
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(window);
            // The timer keeps firing while the box is closing, and clicked stops a second click.
            // It is set before the click because handling the click can let the timer fire again.
            if (!box || !box->isVisible() || clicked) continue;
            EXPECT_EQ(box->windowTitle(), "Quillforge");
            EXPECT_EQ(box->parentWidget(), dialog.get());
            EXPECT_TRUE(box->text().startsWith(QStringLiteral("Undo the last run, of ")));
            // No is the default, so a stray Return does not start an undo. The cast gives both
            // sides the same pointer type to compare.
            EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::No));
            box->grab().save(QStringLiteral(QF_SCREENSHOT_DIR "/undo-question.png"));
            QAbstractButton* yes = box->button(QMessageBox::Yes);
            clicked = true;
            // The click goes to the window and not to the button, so the button's centre is first
            // mapped to the box's coordinates.
            QTest::mouseClick(box->windowHandle(), Qt::LeftButton, {}, yes->mapTo(box, yes->rect().center()));
        }
    });
    answerer.start();
    dialog->OnCommand(ID_UNDO_LAST_RUN);
    answerer.stop();
    // Fails when the box never appeared, which the file check below could not tell apart from an
    // undo that did nothing.
    ASSERT_TRUE(clicked);
    ASSERT_TRUE(dialog->WaitForWorker(20000));
    QApplication::processEvents();
    EXPECT_EQ(ReadFile(temp / "a.htm"), "old\n");
}


// "Undo a Run..." lists the kept runs newest first; the second-newest, chosen in the
// real list window by a click and "Undo...", is undone alone, after a question that
// names its time.
TEST_F(UndoMenuTest, UndoARunFromTheListUndoesTheOneChosen) {
    WriteFile(temp / "a.htm", "one\n");
    WriteFile(temp / "b.htm", "two\n");
    // Each run changes one file, so it shows on disk which of the two was undone.
    EditRun("one", "ONE");
    EditRun("two", "TWO");
    ASSERT_EQ(ReadFile(temp / "a.htm"), "ONE\n");
    ASSERT_EQ(ReadFile(temp / "b.htm"), "TWO\n");
    // Taken before the undo, which keeps a run of its own. Index 0 is the later run, "two" to
    // "TWO", and index 1 the earlier one.
    const std::vector<CKeptRun> kept = ListKeptRuns(folders.JournalFolder());
    ASSERT_EQ(kept.size(), 2u);

    std::vector<QStringList> rows;
    QTimer chooser;
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* runs = dynamic_cast<CDlgUndoRuns*>(window);
            // Rows are stored before any click, so a non-empty rows also marks the choice as made
            // and later ticks do nothing.
            if (!runs || !runs->isVisible() || !rows.empty()) continue;
            QTreeWidget* list = runs->List();
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                QStringList row;
                for (int c = 0; c < list->columnCount(); ++c) row << list->topLevelItem(i)->text(c);
                rows.push_back(row);
            }
            runs->grab().save(QStringLiteral(QF_SCREENSHOT_DIR "/undo-a-run.png"));
            // The second row is the older run, kept[1]. The click must select it before the undo
            // button is pressed.
            const QRect second = list->visualItemRect(list->topLevelItem(1));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
            auto* undo = Control<QPushButton>(runs, IDC_RUNS_UNDO);
            QTest::mouseClick(undo, Qt::LeftButton);
        }
    });
    // The timer starts before the menu click, because the list window is answered while that click
    // is still being handled.
    chooser.start(10);
    QMenu* menu = CriteriaMenu();
    // Called only to open the menu and bring its items up to date; the item it returns is not the
    // one wanted here.
    UndoItem();
    QAction* item = FindCommand(menu, ID_UNDO_A_RUN);
    ASSERT_TRUE(item->isEnabled());
    EXPECT_EQ(item->text(), "Un&do a Run...");
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    chooser.stop();
    ASSERT_TRUE(dialog->WaitForWorker(20000));
    QApplication::processEvents();

    ASSERT_EQ(rows.size(), 2u);
    const QString where = ToQt(temp.path() + " (*.htm)");
    // The columns are the time, the number of files changed, the folder with its filter, and the
    // replacement.
    EXPECT_EQ(rows[0], QStringList({ToQt(KeptRunWhenText(kept[0])), "1", where, "replace 'two' 'TWO'"}));
    EXPECT_EQ(rows[1], QStringList({ToQt(KeptRunWhenText(kept[1])), "1", where, "replace 'one' 'ONE'"}));
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "Undo the run of " + LocalTimeText(kept[1].nWhen) + "? It changed 1 file in " +
                                temp.path() + " (*.htm) (replace 'one' 'ONE').\n\nEvery file that still "
                                "holds what the run wrote gets its former content back; a file changed "
                                "since is left as it is.");
    EXPECT_EQ(ReadFile(temp / "a.htm"), "one\n");
    // The newer run stays in force: undoing an older one must not touch what came after it.
    EXPECT_EQ(ReadFile(temp / "b.htm"), "TWO\n");
    EXPECT_EQ(dialog->StatusBar()->Text(1), "Run undone: 1 file put back");
}

}  // namespace
}  // namespace qf::test
