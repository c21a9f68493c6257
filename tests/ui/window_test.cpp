// The main window on screen: it grows and keeps its size, each Alt letter reaches one
// control, long texts show whole as tooltips, and mistakes are told.

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QListView>
#include <QMenuBar>
#include <QPushButton>
#include <QTreeWidget>

#include <map>

#include <gmock/gmock.h>

#include "settings/settings.h"
#include "tests/ui/dialog_fixture.h"
#include "ui/control_ids.h"
#include "ui/menus.h"
#include "ui/preview_dlg.h"
#include "ui/text_conversion.h"

namespace qf::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class WindowTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        OpenDialog();
    }
};

// The letter after the single '&' of a text, upper-cased; 0 when it has none.
QChar Mnemonic(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return text[i + 1].toUpper();
    }
    return QChar();
}

// Every Alt letter of the window (labels, buttons, check boxes and the menu bar's
// titles) reaches one control, the "U&pdate" form of "A&dd" included; inside each menu
// every letter reaches one item.
TEST_F(WindowTest, EachAltLetterReachesOneControl) {
    std::map<QChar, QStringList> owners;
    auto note = [&](const QString& text) {
        if (const QChar letter = Mnemonic(text); !letter.isNull()) owners[letter].push_back(text);
    };
    for (QWidget* widget : dialog->findChildren<QWidget*>()) {
        if (widget->window() != dialog.get()) continue;
        if (auto* label = qobject_cast<QLabel*>(widget)) note(label->text());
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) note(button->text());
    }
    note(QStringLiteral("U&pdate"));
    for (QAction* title : dialog->MenuBar()->actions()) note(title->text());
    for (const auto& [letter, texts] : owners) EXPECT_EQ(texts.size(), 1u) << FromQt(texts.join(" | "));
    EXPECT_GE(owners.size(), 17u);  // 14 controls, "U&pdate" and 3 menus

    std::vector<QMenu*> menus;
    for (QAction* title : dialog->MenuBar()->actions()) menus.push_back(title->menu());
    std::vector<std::unique_ptr<QMenu>> context;
    for (int id : {IDR_FILE_LIST_MENU, IDR_COMMAND_LIST_MENU, IDR_OTHER_MENU})
        menus.push_back(context.emplace_back(BuildContextMenu(id, nullptr)).get());
    for (QMenu* menu : menus) {
        std::map<QChar, QStringList> items;
        for (QAction* action : menu->actions())
            if (const QChar letter = Mnemonic(action->text()); !letter.isNull()) items[letter].push_back(action->text());
        for (const auto& [letter, texts] : items) EXPECT_EQ(texts.size(), 1u) << FromQt(texts.join(" | "));
    }
    // The labels read as before; only the underlined letter moved.
    QStringList labels;
    for (QLabel* label : dialog->findChildren<QLabel*>()) labels << label->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("From &where:")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Cr&iteria:")));
}

// Alt+I reaches the kind box, and Alt+W the folder box, not a menu.
TEST_F(WindowTest, TheMovedLettersReachTheirBoxes) {
    const struct {
        Qt::Key key;
        int nId;
    } cases[] = {{Qt::Key_I, IDC_KIND}, {Qt::Key_W, IDC_FOLDER}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nId);
        Focus(Ctl<QWidget>(IDC_GO));
        QTest::keyClick(dialog.get(), c.key, Qt::AltModifier);
        QApplication::processEvents();
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_TRUE(ControlId(focus) == c.nId || ControlId(focus->parentWidget()) == c.nId);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
}

// The window grows: the lists take the new room, the buttons keep to their edges,
// the template's size is the least, and the size comes back at the next start.
TEST_F(WindowTest, TheWindowGrowsAndKeepsItsSize) {
    const QSize least = dialog->size();
    auto* files = Ctl<QListView>(IDC_FILE_LIST);
    auto* commands = Ctl<QTreeWidget>(IDC_COMMAND_LIST);
    auto* go = Ctl<QPushButton>(IDC_GO);
    const QRect filesBefore = files->geometry(), commandsBefore = commands->geometry();
    const int goGap = dialog->width() - go->mapTo(dialog.get(), QPoint(go->width(), 0)).x();

    dialog->resize(least + QSize(300, 200));
    QApplication::processEvents();
    EXPECT_EQ(files->width(), filesBefore.width() + 300);
    EXPECT_EQ(files->height(), filesBefore.height() + 100);
    EXPECT_EQ(commands->width(), commandsBefore.width() + 300);
    EXPECT_EQ(commands->height(), commandsBefore.height() + 100);
    EXPECT_EQ(dialog->width() - go->mapTo(dialog.get(), QPoint(go->width(), 0)).x(), goGap);
    EXPECT_EQ(commands->columnWidth(0), commands->contentsRect().width());
    EXPECT_LT(files->geometry().bottom(), Ctl<QWidget>(IDC_KIND)->y());
    EXPECT_LT(Ctl<QWidget>(IDC_WITH)->geometry().bottom(), commands->y());
    EXPECT_GE(dialog->StatusBar()->mapTo(dialog.get(), QPoint(0, dialog->StatusBar()->height())).y(),
              dialog->height() - 1);
    dialog->grab().save(QStringLiteral(QF_SCREENSHOT_DIR "/main-dialog-grown.png"));

    dialog->resize(least - QSize(100, 100));
    EXPECT_EQ(dialog->size(), least);  // never smaller than the template

    dialog->resize(least + QSize(120, 80));
    dialog->close();
    EXPECT_THAT(LoadSettings().m_strWindowPlace, ::testing::EndsWith(
        std::to_string(least.width() + 120) + " " + std::to_string(least.height() + 80) + " 0"));
    OpenDialog();
    EXPECT_EQ(dialog->size(), least + QSize(120, 80));
    EXPECT_EQ(Ctl<QListView>(IDC_FILE_LIST)->width(), filesBefore.width() + 120);
}

TEST_F(WindowTest, LongPathsAndCriteriaShowWholeAsTooltips) {
    const std::string path = "/" + std::string(300, 'p') + "/file.htm";
    dialog->Files().Insert(0, path);
    auto* files = Ctl<QListView>(IDC_FILE_LIST);
    EXPECT_EQ(files->model()->index(0, 0).data(Qt::ToolTipRole).toString(), ToQt(path));
    const std::string text(400, 't');
    AddCriterion(0, text.c_str(), "x");
    auto* commands = Ctl<QTreeWidget>(IDC_COMMAND_LIST);
    EXPECT_EQ(commands->topLevelItem(0)->toolTip(0), commands->topLevelItem(0)->text(0));
    EXPECT_TRUE(commands->topLevelItem(0)->toolTip(0).contains(ToQt(text)));
}

// Add files on a folder that is not there, or that is a file, says which and why, and
// gathers nothing.
TEST_F(WindowTest, AddFilesOnAFolderThatCannotBeSearchedSaysWhy) {
    WriteFile(temp / "plain", "x");
    const struct {
        std::string folder;
        std::string reason;
    } cases[] = {{temp / "missing", "No such file or directory"}, {temp / "plain", "Not a directory"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        messages.clear();
        Ctl<QComboBox>(IDC_FOLDER)->setEditText(ToQt(c.folder));
        dialog->OnAddFiles();
        EXPECT_FALSE(dialog->JobRunning());
        EXPECT_THAT(messages, ElementsAre("No files were added: the folder " + c.folder +
                                          " cannot be searched (" + c.reason + ")."));
        EXPECT_EQ(dialog->Files().Count(), 0);
    }
}

TEST_F(WindowTest, ACancelledGatherSaysHowManyFilesItFound) {
    for (int i = 0; i < 40; ++i) {
        const std::string folder = temp / ("d" + std::to_string(i));
        MakeFolder(folder);
        for (int j = 0; j < 50; ++j) WriteFile(folder + "/f" + std::to_string(j) + ".htm", "x");
    }
    dialog->Files().Insert(0, "/listed/before.htm");
    Ctl<QComboBox>(IDC_FOLDER)->setEditText(ToQt(temp.path()));
    Ctl<QComboBox>(IDC_FILTER)->setEditText(QStringLiteral("*.htm"));
    Ctl<QCheckBox>(IDC_SUBDIRECTORIES)->setChecked(true);
    dialog->OnAddFiles();
    dialog->OnCancelJob();
    ASSERT_FALSE(dialog->JobRunning());
    const int found = dialog->Files().Count() - 1;
    EXPECT_EQ(dialog->StatusBar()->Text(2), ToQt("Cancelled: " + std::to_string(found) +
                                                 (found == 1 ? " file found" : " files found")));
    Gather(temp / "d0", "*.htm", false);
    EXPECT_EQ(dialog->StatusBar()->Text(2), "Ready");
}

// The preview's count goes once a list changes; diffs name the files from the folders
// they were gathered from, not from a folder whose files were all removed.
TEST_F(WindowTest, PreviewTextsFollowTheLists) {
    MakeFolder(temp / "site");
    WriteFile(temp / "top.htm", "old\n");
    WriteFile(temp / "site/a.htm", "old\n");
    Gather(temp.path(), "*.htm", false);  // top.htm, from the outer folder
    Gather(temp / "site", "*.htm", false);
    SelectFiles({0});
    dialog->OnCommand(ID_REMOVE_SELECTED_FILES);  // top.htm goes
    ASSERT_EQ(dialog->Files().Paths(), std::vector<std::string>{temp / "site/a.htm"});
    AddCriterion(0, "old", "new");
    FindCommand(dialog->MenuBar(), ID_PREVIEW)->trigger();
    ASSERT_TRUE(dialog->WaitForWorker(20000));
    QApplication::processEvents();
    ASSERT_NE(dialog->Preview(), nullptr);
    const CPreviewResult& result = dialog->Preview()->Result();
    ASSERT_EQ(result.files.size(), 1u);
    EXPECT_THAT(std::string(result.DiffOf(result.files[0])), ::testing::StartsWith("--- a/a.htm\n+++ b/a.htm\n"));
    EXPECT_EQ(dialog->StatusBar()->Text(1), "Preview: 1 file would change");
    dialog->Preview()->close();
    QApplication::processEvents();

    AddCriterion(0, "new", "newer");
    EXPECT_EQ(dialog->StatusBar()->Text(1), "");
}

}  // namespace
}  // namespace qf::test
