// The two background jobs run from the window, end to end on temporary trees.

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <sys/stat.h>

#include <chrono>
#include <new>
#include <stdexcept>

#include <gmock/gmock.h>

#include "selection/gather_job.h"
#include "settings/settings.h"
#include "engine/file_edits.h"
#include "engine/kept_runs.h"
#include "tests/support/interrupted_edit.h"
#include "tests/support/recording_host.h"
#include "tests/ui/dialog_fixture.h"
#include "ui/control_ids.h"
#include "ui/menus.h"
#include "ui/preview_dlg.h"
#include "ui/results_dlg.h"
#include "ui/dialog_job_host.h"
#include "ui/message_box.h"
#include "ui/text_conversion.h"

namespace qf::test {
namespace {

using ::testing::ElementsAre;

// Drives the window's background gather, edit and preview jobs over real files and checks what is
// left behind: file bytes, list rows, status texts, report lists and a window back at rest. A
// typical test writes files, fills the list with Gather or Files().Insert, adds criteria, calls Go
// and then compares. The worker reaches the window through requests and queued events, so results
// are read after WaitForWorker and a processEvents call. Tests that must act in the middle of a
// job call OnGo or OnAddFiles directly, pump events themselves and let the worker continue before
// they wait for it.
class JobsTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        OpenDialog();
    }
    // Runs an edit from start to finish. A failed ASSERT in here returns from this helper alone:
    // the calling test carries on and its later checks fail too, so the first failure in the
    // output is the one to read.
    void Go() {
        dialog->OnGo();
        ASSERT_TRUE(dialog->WaitForWorker(20000));
        QApplication::processEvents();  // the queued report request
    }
    // Copies the rows in list order and keeps duplicates, so a test can compare order and
    // repetition as well as membership.
    std::vector<std::string> Paths() const {
        std::vector<std::string> paths;
        for (int i = 0; i < dialog->Files().Count(); ++i) paths.push_back(dialog->Files().PathAt(i));
        return paths;
    }
};

TEST_F(JobsTest, GatherWithAndWithoutSubfolders) {
    MakeFolder(temp / "sub");
    WriteFile(temp / "a.htm", "a");
    WriteFile(temp / "b.txt", "b");
    WriteFile(temp / "sub/c.html", "c");

    Gather(temp.path(), "*.htm; *.html", false);
    // The filter leaves out b.txt, and c.html matches but lies in a subfolder that this gather
    // does not enter.
    EXPECT_THAT(Paths(), ElementsAre(temp / "a.htm"));
    EXPECT_EQ(dialog->StatusBar()->Text(0), "1 file selected for editing (0 subdirectories)");
    EXPECT_EQ(dialog->StatusBar()->Text(1), "0 changes made in 0 files");
    EXPECT_TRUE(ControlsEnabled());
    EXPECT_FALSE(Ctl<QPushButton>(IDC_CANCEL_JOB)->isVisible());

    Gather(temp.path(), "*.htm; *.html", true);
    // A gather adds to the list without dropping paths already there: a.htm stays from the first
    // gather and is found again by the second. The status text counts rows, hence 3 files although
    // two distinct ones are listed.
    EXPECT_THAT(Paths(), ElementsAre(temp / "a.htm", temp / "a.htm", temp / "sub/c.html"));
    EXPECT_EQ(dialog->StatusBar()->Text(0), "3 files selected for editing (1 subdirectory)");
    // Both texts went to the top of their histories.
    EXPECT_EQ(Ctl<QComboBox>(IDC_FOLDER)->itemText(0), ToQt(temp.path()));
    // The same folder text was used for both gathers and still has one entry, so reusing a text
    // does not add it again.
    EXPECT_EQ(Ctl<QComboBox>(IDC_FOLDER)->count(), 1);
    EXPECT_EQ(Ctl<QComboBox>(IDC_FILTER)->itemText(0), "*.htm; *.html");
    EXPECT_EQ(Ctl<QComboBox>(IDC_FILTER)->count(), 6);
}

TEST_F(JobsTest, LargeGatherListsWhatTheJobFindsInItsOrder) {
    for (int i = 0; i < 1300; ++i) WriteFile(temp / ("f" + std::to_string(i) + ".htm"), "");
    dialog->Files().Insert(0, "/earlier.htm");
    Gather(temp.path(), "*.htm", false);

    // The expected order comes from running the same job function directly against a recording
    // host, because the order in which a folder yields its files is not something to write down
    // here. The reference starts with the same earlier row, so both lists have 1301 entries and
    // can be compared whole.
    CRecordingHost reference;
    reference.files = {"/earlier.htm"};
    std::atomic<bool> cancel{false};
    GatherJob(reference, {"*.htm", temp.path(), false, cancel});
    EXPECT_EQ(Paths(), reference.files);
    EXPECT_EQ(dialog->StatusBar()->Text(0), "1301 files selected for editing (0 subdirectories)");
}

// On a fresh account each file keeps its own line breaks: the end added after a final
// line break is followed by it, and an empty file gets the text alone.
TEST_F(JobsTest, GoWithTwoCriteriaOverThreeFiles) {
    WriteFile(temp / "1.htm", "old\n");
    WriteFile(temp / "2.htm", "old old");
    WriteFile(temp / "3.htm", "");
    Gather(temp.path(), "*.htm", false);
    AddCriterion(0, "old", "new");
    AddCriterion(4, "", "END");
    Go();

    // The first file ends in a line break, so END goes on the next line and is followed by a
    // break; the second has no final break, so one is put before END and none after it.
    EXPECT_EQ(ReadFile(temp / "1.htm"), "new\nEND\n");
    EXPECT_EQ(ReadFile(temp / "2.htm"), "new new\nEND");
    EXPECT_EQ(ReadFile(temp / "3.htm"), "END");
    // A change is one criterion that took effect in one file, not one replaced word: both criteria
    // apply to 1.htm and to 2.htm, and the empty 3.htm gets the end text alone, so 2 + 2 + 1 = 5.
    // The two "old" in 2.htm count once.
    EXPECT_EQ(dialog->StatusBar()->Text(1), "5 changes made in 3 files");
    EXPECT_EQ(nReports, 1);
    EXPECT_EQ(reportFiles.size(), 3u);
    // The report holds a status for each pair of file and criterion: 3 files times 2 criteria.
    EXPECT_EQ(reportStatuses.size(), 6u);
    EXPECT_FALSE(dialog->Writing());
    EXPECT_FALSE(dialog->StatusBar()->Progress()->isVisible());
    EXPECT_EQ(dialog->StatusBar()->Progress()->maximum(), 3);
    EXPECT_TRUE(ControlsEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);  // the busy cursor ended

    // A screenshot of the window after the run, for a person to look at.
    Ctl<QComboBox>(IDC_KIND)->setCurrentIndex(1);
    dialog->grab().save(QStringLiteral(QF_SCREENSHOT_DIR "/main-dialog-after-go.png"));
}

// With Keep Each File's Line Breaks unticked, Go writes the CR LF bytes it always wrote.
TEST_F(JobsTest, GoWithCrLfLineBreaksWritesTheirBytes) {
    WriteFile(temp / "1.htm", "old\n");
    WriteFile(temp / "2.htm", "old old");
    WriteFile(temp / "3.htm", "");
    Gather(temp.path(), "*.htm", false);
    FindCommand(dialog->MenuBar(), ID_KEEP_LINE_BREAKS)->setChecked(false);
    // Checked before the run, since with the option still on the byte comparisons below would fail
    // for a reason that is hard to see.
    ASSERT_EQ(dialog->m_bKeepLineBreaks, 0);
    AddCriterion(0, "old", "new");
    AddCriterion(4, "", "END");
    AddCriterion(1, "", "# ");
    Go();

    // The criteria act in the order they were added. In this mode the end text gets a line break
    // of its own in front even after a final break, so "old\n" becomes the lines "new", "" and
    // "END"; the last criterion then puts "# " before all three, the empty one included. The empty
    // 3.htm likewise yields an empty line and END.
    EXPECT_EQ(ReadFile(temp / "1.htm"), "# new\r\n# \r\n# END\r\n");
    EXPECT_EQ(ReadFile(temp / "2.htm"), "# new new\r\n# END\r\n");
    EXPECT_EQ(ReadFile(temp / "3.htm"), "# \r\n# END\r\n");
}

// Adding the same folder twice lists each file twice; Go edits each once, and the
// report names the row each file was edited under.
TEST_F(JobsTest, GoEditsAFileListedTwiceOnce) {
    WriteFile(temp / "1.htm", "one\n");
    WriteFile(temp / "2.htm", "two\n");
    Gather(temp.path(), "*.htm", false);
    Gather(temp.path(), "*.htm", false);
    ASSERT_THAT(Paths(), ElementsAre(temp / "1.htm", temp / "2.htm", temp / "1.htm", temp / "2.htm"));
    AddCriterion(1, "", "# ");
    Go();

    EXPECT_EQ(ReadFile(temp / "1.htm"), "# one\n");
    EXPECT_EQ(ReadFile(temp / "2.htm"), "# two\n");
    // The file count is the number of rows, repeats included, while the changes count the two
    // edits really made.
    EXPECT_EQ(dialog->StatusBar()->Text(1), "2 changes made in 4 files");
    EXPECT_EQ(nReports, 1);
    // The two lists run parallel to the rows. Rows 0 and 1 were edited and name themselves; rows 2
    // and 3 are repeats and carry the index of the row that was edited for them. The report window
    // below turns 1 into "Updated" and 5 into "Same file as" with the path of that row.
    EXPECT_THAT(reportStatuses, ElementsAre(1, 1, 5, 5));
    EXPECT_THAT(reportSameAs, ElementsAre(0, 1, 0, 1));

    // The report window over the lists the run handed over.
    CDlgResults report;
    // The lists are handed over before OnInitDialog, which builds the rows from them.
    report.m_reportFiles = reportFiles;
    report.m_reportStatuses = reportStatuses;
    report.m_reportSameAs = reportSameAs;
    report.OnInitDialog();
    const QAbstractItemModel* model = report.List()->model();
    std::vector<std::string> rows;
    for (int r = 0; r < model->rowCount(); ++r)
        rows.push_back(FromQt(model->index(r, 0).data().toString()) + " | " +
                       FromQt(model->index(r, 1).data().toString()));
    EXPECT_THAT(rows, ElementsAre(temp / "1.htm | Updated", temp / "2.htm | Updated",
                                  temp / "1.htm | Same file as " + temp / "1.htm",
                                  temp / "2.htm | Same file as " + temp / "2.htm"));
}

// "Keep Each File's Line Breaks" is ticked on a fresh account, and the run keeps each
// file's own line breaks; clicked in the Criteria menu, the lines end in CR LF; clicked
// again, each file's own once more.
TEST_F(JobsTest, KeepEachFilesLineBreaksFromTheCriteriaMenu) {
    WriteFile(temp / "lf.htm", "one\ntwo\n");
    WriteFile(temp / "crlf.htm", "one\r\ntwo");
    Gather(temp.path(), "*.htm", false);
    AddCriterion(2, "", ";");
    AddCriterion(4, "", "end\nmark");  // typed on two lines: stored with CR LF

    QMenu* criteria = dialog->MenuBar()->actions()[1]->menu();
    QAction* keep = FindCommand(criteria, ID_KEEP_LINE_BREAKS);
    ASSERT_NE(keep, nullptr);
    EXPECT_EQ(keep->text(), "Keep Each File's &Line Breaks");
    EXPECT_TRUE(keep->isChecked());
    EXPECT_EQ(dialog->m_bKeepLineBreaks, 1);
    // Clicks the item with the mouse instead of calling its handler, so the menu wiring is tested
    // too. The menu has to be on screen first, because the click position comes from the item's
    // geometry in the laid-out menu. A failed ASSERT leaves the lambda, not the test.
    const auto click = [&] {
        criteria->popup(dialog->mapToGlobal(QPoint(0, 0)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(criteria));
        QTest::mouseClick(criteria, Qt::LeftButton, {}, criteria->actionGeometry(keep).center());
    };
    // A screenshot of the menu with the item ticked, for a person to look at.
    criteria->popup(dialog->mapToGlobal(QPoint(0, 0)));
    criteria->grab().save(QStringLiteral(QF_SCREENSHOT_DIR "/criteria-menu.png"));
    criteria->hide();
    Go();
    // The break inside the typed text follows the file as well: "end" and "mark" are parted by LF
    // here and by CR LF in the other file. The final break decides the ending: lf.htm had one, so
    // "mark" is followed by one, and crlf.htm had none.
    EXPECT_EQ(ReadFile(temp / "lf.htm"), "one;\ntwo;\nend\nmark\n");
    EXPECT_EQ(ReadFile(temp / "crlf.htm"), "one;\r\ntwo;\r\nend\r\nmark");

    click();
    EXPECT_FALSE(keep->isChecked());
    EXPECT_EQ(dialog->m_bKeepLineBreaks, 0);
    // The former run changed the file, so its first content is written back to make the runs
    // comparable. The row in the list stays valid, as it holds the path.
    WriteFile(temp / "lf.htm", "one\ntwo\n");
    Go();
    // With the option off, the end text brings its own CR LF although "two;" already ends in one,
    // which leaves an empty line before "end", and nothing follows "mark".
    EXPECT_EQ(ReadFile(temp / "lf.htm"), "one;\r\ntwo;\r\n\r\nend\r\nmark");

    click();
    EXPECT_TRUE(keep->isChecked());
    EXPECT_EQ(dialog->m_bKeepLineBreaks, 1);
    WriteFile(temp / "lf.htm", "one\ntwo\n");
    Go();
    EXPECT_EQ(ReadFile(temp / "lf.htm"), "one;\ntwo;\nend\nmark\n");
}

// "Include Version-Control Folders", clicked in the File menu, makes the next gather
// walk and search the version-control folders that it skips otherwise.
TEST_F(JobsTest, IncludeVersionControlFoldersFromTheFileMenu) {
    MakeFolder(temp / ".git");
    MakeFolder(temp / "sub");
    MakeFolder(temp / "sub/.svn");
    WriteFile(temp / "a.htm", "");
    WriteFile(temp / ".git/g.htm", "");
    WriteFile(temp / "sub/.svn/s.htm", "");

    QMenu* file = dialog->MenuBar()->actions()[0]->menu();
    QAction* include = FindCommand(file, ID_INCLUDE_VCS);
    ASSERT_NE(include, nullptr);
    EXPECT_EQ(include->text(), "Include &Version-Control Folders");
    EXPECT_TRUE(include->isCheckable());
    EXPECT_FALSE(include->isChecked());
    const auto click = [&] {
        file->popup(dialog->mapToGlobal(QPoint(0, 0)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(file));
        QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(include).center());
    };
    // The list is emptied first because a gather adds to what is there; otherwise the rows of the
    // earlier gathers would show up again in the comparison.
    const auto gatherAfresh = [&] {
        dialog->OnCommand(ID_REMOVE_ALL_FILES);
        Gather(temp.path(), "*.htm", true);
    };

    gatherAfresh();
    EXPECT_THAT(Paths(), ElementsAre(temp / "a.htm"));
    // One subdirectory is "sub". The skipped .git and sub/.svn are not counted, and with the
    // option on they are: .git, sub and sub/.svn make 3.
    EXPECT_EQ(dialog->StatusBar()->Text(0), "1 file selected for editing (1 subdirectory)");

    click();
    EXPECT_TRUE(include->isChecked());
    EXPECT_EQ(dialog->m_bIncludeVcs, 1);
    gatherAfresh();
    EXPECT_THAT(Paths(), ElementsAre(temp / "a.htm", temp / ".git/g.htm", temp / "sub/.svn/s.htm"));
    EXPECT_EQ(dialog->StatusBar()->Text(0), "3 files selected for editing (3 subdirectories)");

    click();
    EXPECT_FALSE(include->isChecked());
    EXPECT_EQ(dialog->m_bIncludeVcs, 0);
    gatherAfresh();
    EXPECT_THAT(Paths(), ElementsAre(temp / "a.htm"));
}

// No file is listed here either, yet the one message is about criteria: that check comes before
// the one for files. The focus then goes to the box where a criterion begins.
TEST_F(JobsTest, GoWithoutCriteriaStartsNothing) {
    dialog->OnGo();
    EXPECT_THAT(messages, ElementsAre("You must have at least 1 edit criteria defined!"));
    EXPECT_FALSE(dialog->Writing());
    EXPECT_FALSE(dialog->JobRunning());
    EXPECT_EQ(QApplication::focusWidget(), Ctl<QWidget>(IDC_KIND));
}

// Go and Preview with criteria and no file say so, start nothing and leave the
// folder box ready for the files.
TEST_F(JobsTest, GoAndPreviewWithoutFilesSaySo) {
    AddCriterion(0, "a", "b");
    const std::string said = "No files are listed: choose them in \"File types\" and \"From where\" "
                             "and press \"Add files\" first.";
    for (const int command : {IDC_GO, ID_PREVIEW}) {
        SCOPED_TRACE(command);
        // Both commands give the same text, so without clearing, the second round would see two
        // messages.
        messages.clear();
        dialog->OnCommand(command);
        EXPECT_THAT(messages, ElementsAre(said));
        EXPECT_FALSE(dialog->JobRunning());
        EXPECT_EQ(dialog->CurrentJob(), CQuillforgeDlg::JobKind::None);
        EXPECT_EQ(nReports, 0);
        EXPECT_EQ(dialog->Preview(), nullptr);
        EXPECT_EQ(dialog->StatusBar()->Text(1), "0 changes made in 0 files");
    }
}

// Forty folders of fifty files give the job 2000 files to find, so that Cancel has a good chance
// of coming while it is still at work.
TEST_F(JobsTest, CancelDuringALargeGatherRestoresTheWindow) {
    for (int i = 0; i < 40; ++i) {
        const std::string folder = temp / ("d" + std::to_string(i));
        MakeFolder(folder);
        for (int j = 0; j < 50; ++j) WriteFile(folder + "/f" + std::to_string(j) + ".htm", "x");
    }
    Ctl<QComboBox>(IDC_FOLDER)->setEditText(ToQt(temp.path()));
    Ctl<QComboBox>(IDC_FILTER)->setEditText(QStringLiteral("*.htm"));
    Ctl<QCheckBox>(IDC_SUBDIRECTORIES)->setChecked(true);
    // Started directly, because the Gather helper comes back with the job finished and would leave
    // nothing to cancel.
    dialog->OnAddFiles();
    EXPECT_FALSE(Ctl<QPushButton>(IDC_GO)->isEnabled());
    dialog->OnCancelJob();
    // No wait comes between the cancel and this check: OnCancelJob itself must return with the job
    // over. The request flag has to be down again as well, or it would still stand when the next
    // job starts.
    EXPECT_FALSE(dialog->JobRunning());
    EXPECT_FALSE(dialog->m_bCancelRequested);
    EXPECT_TRUE(ControlsEnabled());
    EXPECT_FALSE(Ctl<QPushButton>(IDC_CANCEL_JOB)->isVisible());
    // How many files were found before the cancel depends on timing, so the expected status text
    // is built from the list as it stands, not from a fixed number.
    const int count = dialog->Files().Count();
    EXPECT_EQ(dialog->StatusBar()->Text(0), ToQt(FileCountText(count)));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(JobsTest, ClosingDuringAGatherCancelsAndSaves) {
    for (int i = 0; i < 200; ++i) MakeFolder(temp / ("d" + std::to_string(i)));
    Ctl<QComboBox>(IDC_FOLDER)->setEditText(ToQt(temp.path()));
    Ctl<QCheckBox>(IDC_SUBDIRECTORIES)->setChecked(true);
    dialog->OnAddFiles();
    // Closing during a gather is accepted and ends the job, unlike closing during an edit, which
    // is refused. The folder and the subfolder choice are saved even though the gather they were
    // entered for did not finish.
    dialog->close();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dialog->JobRunning());
    EXPECT_EQ(LoadSettings().m_strWorkingDir, temp.path());
    EXPECT_EQ(LoadSettings().m_bIncludeSubdirectories, 1);
}

TEST_F(JobsTest, FileAccessMessageLeavesTheWindowUsableAndClosingIsRefused) {
    WriteFile(temp / "a.htm", "a");
    Gather(temp.path(), "*.htm", false);
    dialog->Files().Insert(0, temp / "gone/a.htm");  // its folder does not exist
    std::vector<std::function<void()>> open;
    std::vector<std::string> shown;
    std::vector<QWidget*> owners;
    // Stands in for the message box: it records the text and owner and keeps the dismiss callback
    // without calling it, so the message counts as open until the test decides otherwise. The
    // lambda refers to the three local lists, which must outlive the messages.
    SetModelessMessageHook([&](QWidget* owner, const QString& text, std::function<void()> dismiss) {
        owners.push_back(owner);
        shown.push_back(FromQt(text));
        open.push_back(std::move(dismiss));
    });
    AddCriterion(3, "", "top");
    dialog->m_nEditWorkers = 1;  // files are begun in list order
    // OnGo and not Go, because Go would wait for a worker that is itself waiting for the message
    // dismissed further down.
    dialog->OnGo();
    while (open.empty()) QApplication::processEvents();

    // The job waits for the message; the window goes on working meanwhile.
    EXPECT_TRUE(dialog->Writing());
    AddCriterion(0, "x", "y");
    EXPECT_EQ(dialog->Criteria().CriterionCount(), 2);
    dialog->close();
    // Escape is a second way to close the window and must be refused like close(), so the same
    // text is expected twice.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_THAT(messages, ElementsAre("Please wait until the file editing is done before closing.",
                                      "Please wait until the file editing is done before closing."));
    EXPECT_THAT(shown, ElementsAre("An error has occurred while attempting file access on: " +
                                   (temp / "gone/a.htm") + "\nNo such file or directory"));
    EXPECT_THAT(owners, ElementsAre(dialog.get()));  // the box belongs to the window
    EXPECT_EQ(ReadFile(temp / "a.htm"), "a");  // no later file touched yet

    // Calls the stored dismiss callback, which frees the worker to go on to a.htm.
    open.front()();
    ASSERT_TRUE(dialog->WaitForWorker(20000));
    QApplication::processEvents();
    EXPECT_EQ(ReadFile(temp / "a.htm"), "top\na");
    // The file that could not be opened still counts among the 2 files but adds no change.
    EXPECT_EQ(dialog->StatusBar()->Text(1), "1 change made in 2 files");
    EXPECT_FALSE(dialog->Writing());
}

// Cancel during Go stops between files: the file done stays changed and is kept for
// undo, the files not reached are untouched, and the window says how many changed.
TEST_F(JobsTest, CancelDuringGoStopsBetweenFilesAndKeepsTheRun) {
    for (const char* name : {"a.htm", "b.htm", "c.htm"}) WriteFile(temp / name, "a");
    // Inserting at row 0 turns the order round: the list ends up as a.htm, gone/x.htm, b.htm,
    // c.htm. So with one worker a.htm is done, the message comes at the second file, and two files
    // are still to be reached.
    for (const char* name : {"c.htm", "b.htm", "gone/x.htm", "a.htm"})
        dialog->Files().Insert(0, temp / name);  // "gone" does not exist: a message
    std::vector<std::function<void()>> open;
    std::vector<std::string> shown;
    SetModelessMessageHook([&](QWidget*, const QString& text, std::function<void()> dismiss) {
        shown.push_back(FromQt(text));
        open.push_back(std::move(dismiss));
    });
    AddCriterion(3, "", "top");
    dialog->m_nEditWorkers = 1;  // files are begun in list order
    dialog->OnGo();
    while (open.empty()) QApplication::processEvents();
    EXPECT_TRUE(Ctl<QPushButton>(IDC_CANCEL_JOB)->isVisible());

    // The job waits on the file's message; Cancel comes, and then the message goes.
    QTimer::singleShot(0, [&open] { open.front()(); });
    // The timer is armed before the click, so the message can be dismissed from events processed
    // while the cancel is being handled. Dismissing it before the click would let the job move on
    // to b.htm, and the result would depend on timing.
    QTest::mouseClick(Ctl<QPushButton>(IDC_CANCEL_JOB), Qt::LeftButton);
    while (open.size() < 2) QApplication::processEvents();
    // The second message is the notice that editing stopped; it is dismissed too before the test
    // waits for the worker.
    open.back()();
    ASSERT_TRUE(dialog->WaitForWorker(20000));
    QApplication::processEvents();

    EXPECT_THAT(shown, ElementsAre("An error has occurred while attempting file access on: " +
                                       (temp / "gone/x.htm") + "\nNo such file or directory",
                                   "Editing stopped: 1 file was changed; Undo Last Run puts it back."));
    EXPECT_EQ(ReadFile(temp / "a.htm"), "top\na");
    EXPECT_EQ(ReadFile(temp / "b.htm"), "a");
    EXPECT_EQ(ReadFile(temp / "c.htm"), "a");
    EXPECT_EQ(dialog->StatusBar()->Text(1), "Editing stopped: 1 file changed");
    EXPECT_FALSE(Ctl<QPushButton>(IDC_CANCEL_JOB)->isVisible());
    EXPECT_FALSE(dialog->Writing());
    // The stopped run is in the journal with its own ending, and its file count is 1: the file
    // changed, not the four listed.
    const std::vector<CKeptRun> runs = ListKeptRuns(folders.JournalFolder());
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].ending, RunEnding::Stopped);
    EXPECT_EQ(runs[0].nFiles, 1u);
}

TEST_F(JobsTest, ASecondStartWhileAJobRunsIsIgnored) {
    // The many folders keep the first gather busy long enough for the second start to come while
    // it runs.
    for (int i = 0; i < 300; ++i) MakeFolder(temp / ("d" + std::to_string(i)));
    WriteFile(temp / "a.htm", "a");
    Ctl<QComboBox>(IDC_FOLDER)->setEditText(ToQt(temp.path()));
    Ctl<QComboBox>(IDC_FILTER)->setEditText(QStringLiteral("*.htm"));
    Ctl<QCheckBox>(IDC_SUBDIRECTORIES)->setChecked(true);
    dialog->OnAddFiles();
    PressEnter(Ctl<QComboBox>(IDC_FOLDER));  // ignored while the first job runs
    ASSERT_TRUE(dialog->WaitForWorker(20000));
    // Had both gathers run, a.htm would be listed twice.
    EXPECT_LE(dialog->Files().Count(), 1);
}

// A folder whose name is not valid UTF-8, picked in the folder tree, is searched as
// it is named on disk.
TEST_F(JobsTest, GatherFromAFolderPickedInTheTreeWhoseNameIsNotUtf8) {
    // The byte E9 opens a three-byte sequence in UTF-8 and nothing follows it here, so the name
    // cannot pass through a QString and come back the same. The path therefore has to reach the
    // job as bytes.
    const std::string odd = temp / "caf\xE9";
    MakeFolder(odd);
    WriteFile(odd + "/a.htm", "x");
    Ctl<QCheckBox>(IDC_USE_EXPLORER)->setChecked(true);
    // Called by hand because setChecked does not emit clicked, the signal a user's click would
    // give.
    dialog->OnUseExplorer();
    ASSERT_TRUE(dialog->FolderTree().SelectPath(odd));
    Ctl<QComboBox>(IDC_FILTER)->setEditText(QStringLiteral("*.htm"));
    Ctl<QCheckBox>(IDC_SUBDIRECTORIES)->setChecked(false);
    dialog->OnAddFiles();
    ASSERT_TRUE(dialog->WaitForWorker(20000));
    EXPECT_THAT(Paths(), ElementsAre(odd + "/a.htm"));
    EXPECT_EQ(dialog->m_strWorkingDir, odd);
}

// The twin of the test above with the real box: the window runs modally, as it does in
// the program, and the box is clicked through its own window, where Qt's modality
// rules decide whether the click gets through.
TEST_F(JobsTest, RealFileAccessBoxTakesAClickWhileTheWindowIsModal) {
    // An empty hook lets the real message boxes appear.
    SetMessageBoxHook({});
    // Qt applies a new modality when a window is shown, so the window is hidden first and shown
    // again after the change.
    dialog->hide();
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    WriteFile(temp / "locked.htm", "x");
    ASSERT_EQ(chmod((temp / "locked.htm").c_str(), 0444), 0);
    dialog->Files().Insert(0, temp / "locked.htm");
    AddCriterion(4, "", "END");
    dialog->OnGo();

    QMessageBox* box = nullptr;
    // The limit turns a box that never appears into a failed assertion instead of an endless loop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!box && std::chrono::steady_clock::now() < deadline) {
        QApplication::processEvents();
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<QMessageBox*>(window); found && found->isVisible()) box = found;
        if (!box) QThread::msleep(5);
    }
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), ToQt("An error has occurred while attempting file access on: " +
                                (temp / "locked.htm") + "\nno one may write to it"));
    EXPECT_EQ(box->windowTitle(), "Quillforge");
    // The parent matters here: a box that belongs to the modal window is not blocked by it, while
    // an unrelated window would be.
    EXPECT_EQ(box->parentWidget(), dialog.get());

    QAbstractButton* ok = box->button(QMessageBox::Ok);
    ASSERT_NE(ok, nullptr);
    // The click is sent to the native window handle, so its position must be in the box's
    // coordinates; mapTo carries the centre of the button over.
    QTest::mouseClick(box->windowHandle(), Qt::LeftButton, {}, ok->mapTo(box, ok->rect().center()));
    ASSERT_TRUE(dialog->WaitForWorker(5000));
    QApplication::processEvents();
    EXPECT_FALSE(dialog->Writing());
    EXPECT_EQ(ReadFile(temp / "locked.htm"), "x");
    EXPECT_EQ(dialog->StatusBar()->Text(1), "0 changes made in 1 file");
    EXPECT_TRUE(ControlsEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    dialog->close();
    EXPECT_FALSE(dialog->isVisible());
}

// Go edits the lists as they were when it was pressed, whatever happens to them once
// the worker has started.
TEST_F(JobsTest, ListsEmptiedAfterGoStartsDoNotChangeTheRun) {
    for (const char* name : {"1.htm", "2.htm", "3.htm"}) WriteFile(temp / name, "old");
    Gather(temp.path(), "*.htm", false);
    AddCriterion(0, "old", "new");
    bool emptied = false;
    // The hook is called on the worker's thread. The blocking call holds the worker until the
    // window's thread has emptied both lists, and it would deadlock if the hook ran on the
    // window's own thread.
    dialog->JobHost().m_onRequest = [&](const char*) {
        // std::exchange returns the former value while setting the flag, so the first request
        // empties the lists and later ones pass straight through.
        if (std::exchange(emptied, true)) return;
        // Between the job's start and its first file: both lists emptied.
        QMetaObject::invokeMethod(dialog.get(), [this] {
            dialog->OnCommand(ID_REMOVE_ALL_FILES);
            dialog->OnCommand(ID_REMOVE_ALL_CRITERIA);
        }, Qt::BlockingQueuedConnection);
    };
    Go();
    EXPECT_TRUE(emptied);
    for (const char* name : {"1.htm", "2.htm", "3.htm"}) EXPECT_EQ(ReadFile(temp / name), "new") << name;
    EXPECT_EQ(dialog->StatusBar()->Text(1), "3 changes made in 3 files");
    // The report also names the files from the start of the run, although the list behind it is
    // empty by now. Asking the empty list for row 0 gives an empty path.
    EXPECT_THAT(reportFiles, ElementsAre(temp / "1.htm", temp / "2.htm", temp / "3.htm"));
    EXPECT_EQ(dialog->Files().Count(), 0);
    EXPECT_EQ(dialog->Files().PathAt(0), "");
}

// Whatever escapes a job stops it: the program goes on, the window returns to idle and
// says what happened.
TEST_F(JobsTest, AnErrorEscapingAJobReturnsTheWindowToIdle) {
    // Each case names a job, the request at which it fails and what is thrown there. The
    // exceptions differ on purpose: bad_alloc is told as "out of memory", a runtime_error with its
    // own text, and a thrown int, which no handler for std::exception would catch, as "unknown
    // error".
    enum class Job { Gather, Go, Preview };
    struct Case {
        const char* name;
        Job job;
        const char* request;  // the request that throws
        std::function<void()> raise;
        const char* message;
        const char* editStatus;
    };
    const Case cases[] = {
        {"out of memory while editing", Job::Go, "progress", [] { throw std::bad_alloc(); },
         "The file editing stopped because of an unexpected error (out of memory). The files "
         "edited before it keep their changes.",
         "Editing stopped by an error"},
        {"anything while gathering, at its second file", Job::Gather, "insert",
         [inserts = 0]() mutable {
             // The first insert passes and the second throws, so one file is in the list when the
             // gather stops.
             if (++inserts == 2) throw std::runtime_error("boom");
         },
         "Adding files stopped because of an unexpected error (boom). The list keeps the files "
         "found before it.",
         "0 changes made in 0 files"},
        {"not even an exception", Job::Go, "end busy cursor", [] { throw 7; },
         "The file editing stopped because of an unexpected error (unknown error). The files "
         "edited before it keep their changes.",
         "Editing stopped by an error"},
        {"out of memory while previewing", Job::Preview, "progress", [] { throw std::bad_alloc(); },
         "The preview stopped because of an unexpected error (out of memory). Nothing was "
         "written.",
         "Preview stopped by an error"},
    };
    WriteFile(temp / "a.htm", "old");
    WriteFile(temp / "b.htm", "old");
    AddCriterion(0, "old", "new");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        dialog->Files().RemoveAllFiles();
        // The gather that merely prepares an edit or preview runs before the hook is set, so the
        // error cannot strike there.
        if (c.job != Job::Gather) Gather(temp.path(), "*.htm", false);
        // The callback is copied into the hook, so a counter held inside it advances in the copy
        // and the table stays as written. The request is compared as a string_view because
        // comparing the two char pointers would test addresses, not text.
        dialog->JobHost().m_onRequest = [&c, raise = c.raise](const char* request) mutable {
            if (std::string_view(request) == c.request) raise();
        };
        if (c.job == Job::Go) {
            Go();
        } else if (c.job == Job::Preview) {
            dialog->OnPreview();
            ASSERT_TRUE(dialog->WaitForWorker(20000));
        } else {
            Gather(temp.path(), "*.htm", false);
        }
        // The hook is taken away before the checks, so nothing that happens from here on can throw
        // again.
        dialog->JobHost().m_onRequest = {};
        QApplication::processEvents();
        EXPECT_THAT(messages, ElementsAre(c.message));
        EXPECT_FALSE(dialog->Writing());
        EXPECT_FALSE(dialog->JobRunning());
        EXPECT_TRUE(ControlsEnabled());
        EXPECT_FALSE(dialog->StatusBar()->Progress()->isVisible());
        EXPECT_FALSE(Ctl<QPushButton>(IDC_CANCEL_JOB)->isVisible());
        // In one case the request that throws is the one ending the busy cursor, and even then no
        // override cursor may be left.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(dialog->StatusBar()->Text(1), c.editStatus);
        EXPECT_EQ(dialog->StatusBar()->Text(0), ToQt(FileCountText(dialog->Files().Count())));
        // A stopped gather keeps what it found; a stopped preview opens no window.
        EXPECT_EQ(dialog->Files().Count(), c.job != Job::Gather ? 2 : 1);
        EXPECT_EQ(dialog->Preview(), nullptr);
    }
    dialog->close();  // nothing holds the window open
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(JobsTest, GoWithoutAWritableJournalFolderEditsNothing) {
    WriteFile(temp / "1.htm", "old\n");
    Gather(temp.path(), "*.htm", false);
    AddCriterion(0, "old", "new");
    // An ordinary file takes the place of the state folder, so creating anything below it fails
    // with "Not a directory", whichever user runs the test.
    WriteFile(temp / "not-a-folder", "a file where the state folder should be");
    setenv("XDG_STATE_HOME", (temp / "not-a-folder").c_str(), 1);
    messages.clear();
    dialog->OnGo();
    // The variable belongs to the whole process, so it is put back right after the call and before
    // any check.
    setenv("XDG_STATE_HOME", folders.StateHome().c_str(), 1);

    EXPECT_FALSE(dialog->JobRunning());
    // The path joins without a separator because temp.path() already ends in a slash.
    EXPECT_EQ(messages, std::vector<std::string>{"The journal folder " + temp.path() +
                                                 "not-a-folder/quillforge/ cannot be written: "
                                                 "Not a directory"});
    EXPECT_EQ(ReadFile(temp / "1.htm"), "old\n");
    EXPECT_FALSE(dialog->Writing());
    EXPECT_TRUE(ControlsEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(JobsTest, GoSettlesAnInterruptedRunFirstAndTellsIt) {
    const std::string path = temp / "page.htm";
    WriteFile(path, "the former text\n");
    // Leaves the file and the journal as an edit cut off midway would, so that Go finds something
    // to settle.
    LeaveInterruptedEdit(path, folders.JournalFolder());
    Gather(temp.path(), "*.htm", false);
    AddCriterion(0, "former", "later");
    messages.clear();
    Go();

    EXPECT_EQ(messages, std::vector<std::string>{
                            "Quillforge was stopped while it was rewriting files:\n\n"
                            "An interrupted edit was undone; the former content is back in: " +
                            path});
    // The order shows in the result: first the former content comes back, then the new run turns
    // "former" into "later". Settling after the edit would have put the old text over it.
    EXPECT_EQ(ReadFile(path), "the later text\n");
}

TEST_F(JobsTest, GatheredLinkOutOfTheFolderIsNotEdited) {
    MakeFolder(temp / "tree");
    WriteFile(temp / "outside.htm", "old\n");
    // The link lies inside the gathered folder and its target outside. The gather lists the link;
    // the edit refuses it with a message and the status Failed, and the target keeps its bytes.
    ASSERT_EQ(symlink((temp / "outside.htm").c_str(), (temp / "tree/link.htm").c_str()), 0);
    Gather(temp / "tree", "*.htm", false);
    AddCriterion(0, "old", "new");
    messages.clear();
    Go();

    EXPECT_EQ(ReadFile(temp / "outside.htm"), "old\n");
    EXPECT_EQ(messages, std::vector<std::string>{FileAccessMessageText(
                            temp / "tree/link.htm", kLinkOutsideReason)});
    EXPECT_EQ(reportStatuses, std::vector<unsigned>{static_cast<unsigned>(FileEditStatus::Failed)});
}

// Three files no one may write to (mode 0444, which the program takes as read-only
// even for root) among five, under four criteria: one box, for the first of them, with
// the batch tool's reason; the run goes on, one message at the end counts them, and
// the report calls them "Read only", with the totals and the Edits column.
class ReadOnlyRunTest : public JobsTest {
protected:
    // Writes and lists the files and adds the criteria. It contains an ASSERT, which would leave
    // just this function, so the tests call it inside ASSERT_NO_FATAL_FAILURE.
    void ListFiles() {
        for (const char* name : {"a.htm", "r1.htm", "b.htm", "r2.htm", "r3.htm"}) {
            WriteFile(temp / name, "old\nold\n");
            if (name[0] == 'r') {
                // The mode is set after the content is written, since an ordinary user could not
                // write the file afterwards.
                ASSERT_EQ(chmod((temp / name).c_str(), 0444), 0);
            }
        }
        // Inserting at Count() appends, so the rows stand in this order: the two writable files
        // first, then r1, r2 and r3. The report rows are compared in the same order.
        for (const char* name : {"a.htm", "b.htm", "r1.htm", "r2.htm", "r3.htm"})
            dialog->Files().Insert(dialog->Files().Count(), temp / name);
        AddCriterion(0, "old", "new");
        AddCriterion(1, "", "> ");
        AddCriterion(3, "", "top");
        AddCriterion(4, "", "end");
    }
    std::string Box(const char* name) const {
        return "An error has occurred while attempting file access on: " + (temp / name) +
               "\nno one may write to it";
    }
    // Checks shared by both tests, for the outcome is the same however the boxes were answered.
    void CheckTheRun() {
        // Traced for "old\nold\n": both words are replaced, both lines get "> ", then "top" and
        // "end" are added. These come after the prefix criterion and so carry no "> ".
        for (const char* name : {"a.htm", "b.htm"})
            EXPECT_EQ(ReadFile(temp / name), "top\n> new\n> new\nend\n") << name;
        for (const char* name : {"r1.htm", "r2.htm", "r3.htm"})
            EXPECT_EQ(ReadFile(temp / name), "old\nold\n") << name;
        // Changes count criteria per file, so 4 criteria in 2 files make 8. The Edits column
        // counts single edits instead: 2 replacements, 2 prefixes, 1 top and 1 end make 6 for each
        // edited file.
        EXPECT_EQ(dialog->StatusBar()->Text(1), "8 changes made in 5 files");
        ASSERT_EQ(nReports, 1);
        CDlgResults report;
        report.m_reportFiles = reportFiles;
        report.m_reportStatuses = reportStatuses;
        report.m_reportSameAs = reportSameAs;
        report.m_reportEdits = reportEdits;
        report.OnInitDialog();
        std::vector<std::string> rows;
        const QAbstractItemModel* model = report.List()->model();
        for (int r = 0; r < model->rowCount(); ++r)
            rows.push_back(FromQt(model->index(r, 0).data().toString()) + " | " +
                           FromQt(model->index(r, 1).data().toString()) + " | " +
                           FromQt(model->index(r, 2).data().toString()));
        EXPECT_THAT(rows, ElementsAre(temp / "a.htm | Updated | 6", temp / "b.htm | Updated | 6",
                                      temp / "r1.htm | Read only | 0", temp / "r2.htm | Read only | 0",
                                      temp / "r3.htm | Read only | 0"));
        EXPECT_EQ(model->headerData(2, Qt::Horizontal), "Edits");
        EXPECT_EQ(report.TotalsText(), "2 Updated, 3 Read only");
        EXPECT_FALSE(Writing());
        EXPECT_TRUE(ControlsEnabled());
    }
    bool Writing() const { return dialog->Writing(); }
};

TEST_F(ReadOnlyRunTest, OneBoxThenTheRunGoesOnAndTheReportSaysReadOnly) {
    ASSERT_NO_FATAL_FAILURE(ListFiles());
    Go();
    // The closing message counts all three read-only files, the one that already had its box
    // included.
    EXPECT_THAT(messages, ElementsAre(Box("r1.htm"), "3 files could not be edited: see the report."));
    CheckTheRun();
}

// The twin with the real boxes: the check item is there, ticked; unticked on the first
// box, the next file gets a box of its own, and left ticked there, the third does not.
TEST_F(ReadOnlyRunTest, RealBoxesAskWhetherToStopForTheOtherFiles) {
    SetMessageBoxHook({});
    ASSERT_NO_FATAL_FAILURE(ListFiles());
    // Waits up to 20 seconds for a visible box and returns null if none comes, which the callers
    // assert on. Visibility is tested because a box that was closed may still exist for a while.
    const auto nextBox = [] {
        QMessageBox* box = nullptr;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!box && std::chrono::steady_clock::now() < deadline) {
            QApplication::processEvents();
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* found = qobject_cast<QMessageBox*>(window); found && found->isVisible()) box = found;
            // A second search over all widgets finds a box that is not a top-level window; it does
            // not replace one found above.
            for (QWidget* child : QApplication::allWidgets())
                if (auto* found = qobject_cast<QMessageBox*>(child); !box && found && found->isVisible()) box = found;
            if (!box) QThread::msleep(5);
        }
        return box;
    };
    const auto clickOk = [](QMessageBox* box) {
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        QTest::mouseClick(box->windowHandle(), Qt::LeftButton, {}, ok->mapTo(box, ok->rect().center()));
        // Lets the closing of the box take effect, so that the next search does not find the same
        // box again.
        QApplication::processEvents();
    };
    dialog->OnGo();

    QMessageBox* box = nextBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(FromQt(box->text()), Box("r1.htm"));
    ASSERT_NE(box->checkBox(), nullptr);
    EXPECT_EQ(box->checkBox()->text(), "&Do not stop for the other files of this run");
    EXPECT_TRUE(box->checkBox()->isChecked());
    // Clicks near the left edge, where the check mark is. The item may be wider than its text, and
    // a click in the empty part beyond it would not toggle it.
    QTest::mouseClick(box->checkBox(), Qt::LeftButton, {}, QPoint(5, box->checkBox()->height() / 2));
    EXPECT_FALSE(box->checkBox()->isChecked());
    clickOk(box);

    box = nextBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(FromQt(box->text()), Box("r2.htm"));
    ASSERT_NE(box->checkBox(), nullptr);
    // The tick is back although it was removed on the former box. Left in place this time, it
    // silences r3.htm, so the next box is already the closing message.
    EXPECT_TRUE(box->checkBox()->isChecked());
    clickOk(box);

    box = nextBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(FromQt(box->text()), "3 files could not be edited: see the report.");
    // The closing message has no check item, as there are no further files to stop for.
    EXPECT_EQ(box->checkBox(), nullptr);
    clickOk(box);
    ASSERT_TRUE(dialog->WaitForWorker(20000));
    QApplication::processEvents();
    CheckTheRun();
}

}  // namespace
}  // namespace qf::test
