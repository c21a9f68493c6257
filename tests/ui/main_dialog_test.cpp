#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>

#include <gmock/gmock.h>

#include "platform/paths.h"
#include "registry/registry_store.h"
#include "selection/filters.h"
#include "settings/settings.h"
#include "tests/ui/dialog_fixture.h"
#include "ui/control_ids.h"
#include "ui/menus.h"
#include "ui/message_box.h"
#include "ui/text_conversion.h"

namespace qf::test {
namespace {

using ::testing::ElementsAre;

std::vector<std::string> Items(const QComboBox* combo) {
    std::vector<std::string> items;
    for (int i = 0; i < combo->count(); ++i) items.push_back(FromQt(combo->itemText(i)));
    return items;
}

TEST_F(DialogTest, FirstRunShowsTheDefaults) {
    OpenDialog();
    EXPECT_EQ(dialog->windowTitle(), "Quillforge");
    EXPECT_EQ(Ctl<QComboBox>(IDC_FOLDER)->currentText(), "/");
    EXPECT_TRUE(Items(Ctl<QComboBox>(IDC_FOLDER)).empty());
    EXPECT_EQ(Ctl<QComboBox>(IDC_FILTER)->currentText(), "*.htm; *.html");
    EXPECT_THAT(Items(Ctl<QComboBox>(IDC_FILTER)),
                ElementsAre("*.htm; *.html", "*.*", "*.aspx", "*.txt", "*.sys", "*.ini"));
    EXPECT_EQ(Ctl<QComboBox>(IDC_KIND)->currentText(), "Replace");
    EXPECT_EQ(Ctl<QComboBox>(IDC_KIND)->count(), 5);
    EXPECT_FALSE(Ctl<QCheckBox>(IDC_USE_EXPLORER)->isChecked());
    EXPECT_FALSE(Ctl<QCheckBox>(IDC_SUBDIRECTORIES)->isChecked());
    EXPECT_TRUE(Ctl<QCheckBox>(IDC_SHOW_REPORT)->isChecked());
    EXPECT_EQ(dialog->StatusBar()->Text(0), "0 files selected for editing");
    EXPECT_EQ(dialog->StatusBar()->Text(1), "0 changes made in 0 files");
    EXPECT_EQ(dialog->StatusBar()->Text(2), "Ready");
    EXPECT_FALSE(dialog->StatusBar()->Progress()->isVisible());
    EXPECT_FALSE(Ctl<QPushButton>(IDC_CANCEL_JOB)->isVisible());
    QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(focus == Ctl<QComboBox>(IDC_FILTER) || focus->parentWidget() == Ctl<QComboBox>(IDC_FILTER));

    // A screenshot for a person to look at; nothing is asserted about it.
    dialog->grab().save(QStringLiteral(QF_SCREENSHOT_DIR "/main-dialog.png"));
}

TEST_F(DialogTest, TemplateSizeIsTheLeastAndTabOrderFollowsTheTemplate) {
    OpenDialog();
    EXPECT_EQ(dialog->size(), dialog->minimumSize());
    EXPECT_GT(dialog->maximumWidth(), dialog->minimumWidth());
    EXPECT_GT(dialog->maximumHeight(), dialog->minimumHeight());
    // The focus chain from the filter box visits the controls in template order.
    std::vector<int> order;
    QWidget* first = Ctl<QWidget>(IDC_FILTER);
    for (QWidget* w = first->nextInFocusChain(); w != first; w = w->nextInFocusChain()) {
        const int id = ControlId(w);
        if (id && (order.empty() || order.back() != id) && w->focusPolicy() != Qt::NoFocus)
            order.push_back(id);
    }
    EXPECT_THAT(order, ElementsAre(IDC_FOLDER, IDC_USE_EXPLORER, IDC_FOLDER_TREE, IDC_ADD_FILES,
                                   IDC_FILE_LIST, IDC_KIND, IDC_THIS, IDC_WITH, IDC_REGEX, IDC_MATCH_CASE,
                                   IDC_WHOLE_WORD, IDC_ADD_CRITERION,
                                   IDC_GO, IDC_SUBDIRECTORIES, IDC_COMMAND_LIST, IDC_CANCEL_JOB,
                                   IDC_UP, IDC_DOWN, IDC_SHOW_REPORT));
    // The command list shows a description across its whole width.
    auto* commands = Ctl<QTreeWidget>(IDC_COMMAND_LIST);
    EXPECT_EQ(commands->columnWidth(0), commands->contentsRect().width());
}

TEST_F(DialogTest, StoredSettingsReachTheControls) {
    CSettings stored;
    stored.m_strWorkingDir = "/srv/www";
    stored.m_strCurrentFilter = "*.txt";  // not in its history: shown all the same
    stored.m_nCurrentDo = -1;
    stored.m_bUseExplorer = 0;
    stored.m_bIncludeSubdirectories = 1;
    stored.m_bShowReport = 0;
    stored.m_bKeepLineBreaks = 1;
    stored.m_bIncludeVcs = 1;
    stored.m_strWorkingDirList = "/srv/www\x05/home\x05\x05";
    stored.m_strFilterList = "a\x05" "b\x05";
    ASSERT_EQ(SaveSettings(stored), 0);

    OpenDialog();
    EXPECT_EQ(Ctl<QComboBox>(IDC_FOLDER)->currentText(), "/srv/www");
    EXPECT_THAT(Items(Ctl<QComboBox>(IDC_FOLDER)), ElementsAre("/srv/www", "/home", ""));
    EXPECT_EQ(Ctl<QComboBox>(IDC_FILTER)->currentText(), "*.txt");
    EXPECT_THAT(Items(Ctl<QComboBox>(IDC_FILTER)), ElementsAre("a", "b"));
    EXPECT_EQ(Ctl<QComboBox>(IDC_KIND)->currentIndex(), -1);
    EXPECT_TRUE(Ctl<QCheckBox>(IDC_SUBDIRECTORIES)->isChecked());
    EXPECT_FALSE(Ctl<QCheckBox>(IDC_SHOW_REPORT)->isChecked());
    EXPECT_TRUE(FindCommand(dialog->MenuBar(), ID_KEEP_LINE_BREAKS)->isChecked());
    EXPECT_TRUE(FindCommand(dialog->MenuBar(), ID_INCLUDE_VCS)->isChecked());
    EXPECT_EQ(dialog->m_bIncludeVcs, 1);
    // No kind selected: the "with" edit takes the room of both edits.
    EXPECT_FALSE(Ctl<QPlainTextEdit>(IDC_THIS)->isVisible());
    EXPECT_EQ(Ctl<QPlainTextEdit>(IDC_WITH)->geometry().left(),
              Ctl<QPlainTextEdit>(IDC_THIS)->geometry().left());
}

// Closing while another process holds the settings lock past the wait: the window
// says the settings were not saved, in a box it owns, and the hive is as it was. Once
// through the message hook, once through the real box, clicked away.
TEST_F(DialogTest, SettingsNotSavedAreToldAtClosing) {
    const std::string folder = folders.ConfigHome() + "/quillforge/";
    ASSERT_TRUE(EnsureFolder(folder));
    const int holder = ::open((folder + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    CRegistryStore::Instance().SetLockWait(std::chrono::milliseconds(100));
    const std::string expected = folder + "HKEY_CURRENT_USER.reg: settings not saved: another "
                                          "process held the settings lock for more than 100 ms";

    OpenDialog();
    dialog->close();
    EXPECT_THAT(messages, ElementsAre(expected));

    SetMessageBoxHook({});
    OpenDialog();
    const CShownBox shown = WithRealBoxesClickedAway([&] { dialog->close(); });
    EXPECT_EQ(FromQt(shown.text), expected);
    EXPECT_EQ(shown.owner, dialog.get());

    ::close(holder);
    CRegistryStore::Instance().SetLockWait(std::chrono::seconds(5));
    EXPECT_EQ(access((folder + "HKEY_CURRENT_USER.reg").c_str(), F_OK), -1) << "nothing was saved";
}

// Folder and filter texts that are not valid UTF-8 keep their bytes through the
// controls: opening and closing the window, twice, writes back exactly what was read,
// and a job started from them searches the folder as named on disk.
TEST_F(DialogTest, TextsThatAreNotUtf8KeepTheirBytes) {
    const std::string odd = temp / "caf\xE9";  // Latin-1, not UTF-8
    test::MakeFolder(odd);
    test::WriteFile(odd + "/a.htm", "x");
    CSettings stored;
    stored.m_strWorkingDir = odd;
    stored.m_strCurrentFilter = "*.htm; \xFF*.txt";
    stored.m_strWorkingDirList = odd + "\x05/srv/caf\xE9\x05/home\x05";
    stored.m_strFilterList = "\xFF*.txt\x05*.htm\x05";
    ASSERT_EQ(SaveSettings(stored), 0);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        OpenDialog();
        dialog->close();
        CSettings saved = LoadSettings();
        saved.m_strWindowPlace.clear();  // the window's own place comes with it
        EXPECT_EQ(saved, stored);
    }

    OpenDialog();
    Ctl<QComboBox>(IDC_FILTER)->setEditText(QStringLiteral("*.htm"));  // typed
    dialog->OnAddFiles();
    ASSERT_TRUE(dialog->WaitForWorker(10000));
    EXPECT_EQ(dialog->Files().Paths(), std::vector<std::string>{odd + "/a.htm"});
    // Picked from the history: the item's own bytes.
    auto* folder = Ctl<QComboBox>(IDC_FOLDER);
    folder->setCurrentIndex(1);
    EXPECT_EQ(folder->currentText(), ToQt("/srv/caf\xE9"));
    dialog->close();
    const CSettings saved = LoadSettings();
    EXPECT_EQ(saved.m_strWorkingDir, "/srv/caf\xE9");
    EXPECT_EQ(saved.m_strWorkingDirList, stored.m_strWorkingDirList);
    EXPECT_EQ(saved.m_strFilterList, "*.htm\x05\xFF*.txt\x05");
}

// No text is cut without a way to read it: the count texts of a large list fit their
// parts, a longer text is cut with "..." and shown whole as the tooltip, the status
// bar hides what lies behind it, and every kind fits the kind box.
TEST_F(DialogTest, TextsAreNeverCutWithoutAWayToReadThem) {
    OpenDialog();
    CStatusBar* status = dialog->StatusBar();
    const QList<QLabel*> parts = status->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(parts.size(), 3);
    const struct {
        int part;
        QString text;
    } fitting[] = {
        {0, QStringLiteral("200000 files selected for editing (2020 subdirectories)")},
        {1, QStringLiteral("199999 changes made in 200000 files")},
    };
    for (const auto& c : fitting) {
        SCOPED_TRACE(FromQt(c.text));
        status->SetText(c.part, c.text);
        EXPECT_EQ(parts[c.part]->text(), c.text);
        EXPECT_TRUE(parts[c.part]->toolTip().isEmpty());
    }
    const QString longer = QString(QStringLiteral("x")).repeated(400);
    status->SetText(0, longer);
    EXPECT_EQ(status->Text(0), longer);
    EXPECT_TRUE(parts[0]->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(parts[0]->toolTip(), longer);
    EXPECT_TRUE(status->autoFillBackground());

    auto* kind = Ctl<QComboBox>(IDC_KIND);
    EXPECT_GE(kind->width(), kind->sizeHint().width());
    EXPECT_LT(kind->geometry().right(), Ctl<QWidget>(IDC_THIS_LABEL)->x());
    EXPECT_LE(Ctl<QWidget>(IDC_THIS_LABEL)->geometry().right(), Ctl<QWidget>(IDC_THIS)->x());
}

TEST_F(DialogTest, CloseSavesTheControlsAndEscapeDoesNot) {
    OpenDialog();
    Ctl<QComboBox>(IDC_FOLDER)->setEditText(QStringLiteral("/tmp"));
    Ctl<QComboBox>(IDC_KIND)->setCurrentIndex(3);
    Ctl<QCheckBox>(IDC_SHOW_REPORT)->setChecked(false);
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(LoadSettings(), CSettings());  // nothing written

    OpenDialog();
    Ctl<QComboBox>(IDC_FOLDER)->setEditText(QStringLiteral("/tmp"));
    Ctl<QComboBox>(IDC_KIND)->setCurrentIndex(3);
    Ctl<QCheckBox>(IDC_SHOW_REPORT)->setChecked(false);
    dialog->OnCommand(ID_KEEP_LINE_BREAKS);
    dialog->OnCommand(ID_INCLUDE_VCS);
    dialog->close();
    EXPECT_FALSE(dialog->isVisible());
    const CSettings saved = LoadSettings();
    EXPECT_EQ(saved.m_strWorkingDir, "/tmp");
    EXPECT_EQ(saved.m_nCurrentDo, 3);
    EXPECT_EQ(saved.m_bShowReport, 0);
    // Toggled from the default (ticked on Linux): the CR LF choice is saved as such.
    EXPECT_EQ(saved.m_bKeepLineBreaks, 1 - kDefaultKeepLineBreaks);
    EXPECT_EQ(saved.m_bIncludeVcs, 1);
    EXPECT_EQ(saved.m_strFilterList, std::string(kDefaultFilterList));
}

TEST_F(DialogTest, EnterActsByTheFocusedControlAndNeverCloses) {
    OpenDialog();
    test::WriteFile(temp / "a.htm", "x");
    Ctl<QComboBox>(IDC_FOLDER)->setEditText(ToQt(temp.path()));
    dialog->Files().Insert(0, temp / "a.htm");
    SelectFiles({0});

    struct Case {
        int nFocus;
        const char* expected;  // "gather", "open", "add" or "nothing"
    };
    const Case cases[] = {
        {IDC_FILTER, "gather"},        {IDC_FOLDER, "gather"},   {IDC_SUBDIRECTORIES, "gather"},
        {IDC_USE_EXPLORER, "gather"},  {IDC_FILE_LIST, "open"},  {IDC_KIND, "add"},
        {IDC_THIS, "add"},             {IDC_WITH, "add"},        {IDC_COMMAND_LIST, "nothing"},
        {IDC_SHOW_REPORT, "nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nFocus);
        const int filesBefore = dialog->Files().Count();
        const int criteriaBefore = dialog->Criteria().CriterionCount();
        opened.clear();
        Ctl<QComboBox>(IDC_KIND)->setCurrentIndex(0);
        Ctl<QPlainTextEdit>(IDC_THIS)->setPlainText(QStringLiteral("x"));
        PressEnter(Ctl<QWidget>(c.nFocus));
        ASSERT_TRUE(dialog->WaitForWorker(10000));
        const std::string what = dialog->Files().Count() > filesBefore ? "gather"
                                 : !opened.empty()                      ? "open"
                                 : dialog->Criteria().CriterionCount() > criteriaBefore ? "add"
                                                                                         : "nothing";
        EXPECT_EQ(what, c.expected);
        EXPECT_TRUE(dialog->isVisible());
    }
    EXPECT_TRUE(messages.empty());
}

// The pop-up list of a combo box is its own window: Enter there picks the item and
// closes the list, and starts nothing.
TEST_F(DialogTest, EnterInAnOpenPopUpListOnlyPicksTheItem) {
    OpenDialog();
    test::WriteFile(temp / "a.htm", "x");
    auto* folder = Ctl<QComboBox>(IDC_FOLDER);
    folder->insertItem(0, ToQt(temp.path()));
    folder->setEditText(QStringLiteral("/nowhere"));
    Ctl<QComboBox>(IDC_FILTER)->setEditText(QStringLiteral("*.htm"));
    Focus(folder);
    folder->showPopup();
    QApplication::processEvents();
    ASSERT_TRUE(folder->view()->isVisible());
    folder->view()->setCurrentIndex(folder->model()->index(0, 0));
    QTest::keyClick(folder->view(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(folder->view()->isVisible());
    EXPECT_EQ(folder->currentText(), ToQt(temp.path()));
    EXPECT_FALSE(dialog->JobRunning());
    EXPECT_EQ(dialog->Files().Count(), 0);

    PressEnter(folder);  // Enter in the closed box gathers from the picked folder
    ASSERT_TRUE(dialog->WaitForWorker(10000));
    EXPECT_EQ(dialog->Files().Count(), 1);
}

TEST_F(DialogTest, EnterOnAFocusedButtonPressesIt) {
    OpenDialog();
    Ctl<QComboBox>(IDC_KIND)->setCurrentIndex(0);
    Ctl<QPlainTextEdit>(IDC_THIS)->setPlainText(QStringLiteral("old"));
    PressEnter(Ctl<QPushButton>(IDC_ADD_CRITERION));
    EXPECT_EQ(dialog->Criteria().CriterionCount(), 1);
    PressEnter(Ctl<QPushButton>(IDC_GO));  // Go with a criterion and no files
    ASSERT_TRUE(dialog->WaitForWorker(10000));
    QApplication::processEvents();
    EXPECT_EQ(dialog->StatusBar()->Text(1), "0 changes made in 0 files");
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(DialogTest, HelpOpensTheHelpDocumentFromTheCurrentFolder) {
    OpenDialog();
    test::WriteFile(temp / "help.htm", "<html></html>");
    char* old = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(temp.path().c_str()), 0);
    QTest::keyClick(dialog.get(), Qt::Key_F1);
    dialog->OnCommand(ID_HELP_INDEX);
    ASSERT_EQ(chdir(old), 0);
    free(old);
    EXPECT_EQ(opened, std::vector<std::string>(2, temp / "help.htm"));
}

// Help that cannot be had is said, with the places looked in or the file tried.
TEST_F(DialogTest, HelpThatCannotBeOpenedIsSaid) {
    OpenDialog();
    char* old = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(temp.path().c_str()), 0);
    dialog->OnCommand(ID_HELP_INDEX);  // no help.htm anywhere
    test::WriteFile(temp / "help.htm", "<html></html>");
    openOutcome = OpenOutcome::NoProgram;
    QTest::keyClick(dialog.get(), Qt::Key_F1);
    ASSERT_EQ(chdir(old), 0);
    free(old);
    const QString appDir = QCoreApplication::applicationDirPath();
    const std::string looked =
        "The help document help.htm was not found. Looked for:\n" + temp.path() + "help.htm\n" +
        FromQt(appDir) + "/help.htm\n" + FromQt(QDir::cleanPath(appDir + "/../share/quillforge/help.htm"));
    EXPECT_THAT(messages, ElementsAre(looked, "Cannot open " + (temp / "help.htm") +
                                                  ": no program is set up to open this kind of file, "
                                                  "or it could not be started."));
}

}  // namespace
}  // namespace qf::test
