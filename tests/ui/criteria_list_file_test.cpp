// "Open Criteria..." and "Save Criteria As..." in the Criteria menu: the command list
// to a criteria list file and back, refused files, and the real file dialogs.

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <chrono>
#include <memory>

#include <gmock/gmock.h>

#include "engine/criteria_file.h"
#include "tests/ui/dialog_fixture.h"
#include "ui/control_ids.h"
#include "ui/file_dialog.h"
#include "ui/menus.h"
#include "ui/message_box.h"
#include "ui/text_conversion.h"

namespace qf::test {
namespace {

class CriteriaListFileTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        SetFileDialogHook([this](QWidget* owner, const CFileDialogRequest& request) {
            asked.push_back((request.mode == FileDialogMode::Save ? "save: " : "open: ") +
                            FromQt(request.caption));
            EXPECT_EQ(owner, dialog.get());
            return ToQt(answer);
        });
        OpenDialog();
        list = Ctl<QTreeWidget>(IDC_COMMAND_LIST);
    }
    void TearDown() override {
        SetFileDialogHook({});
        DialogTest::TearDown();
    }
    void Add(int kind, const QString& thisText, const QString& withText) {
        Ctl<QComboBox>(IDC_KIND)->setCurrentIndex(kind);
        Ctl<QPlainTextEdit>(IDC_THIS)->setPlainText(thisText);
        Ctl<QPlainTextEdit>(IDC_WITH)->setPlainText(withText);
        dialog->Criteria().AddCriterion();
    }
    // Each item as a person sees it, with the criterion it runs.
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const EditCriterion c = dialog->Criteria().ReadCriterion(i);
            rows.push_back(FromQt(list->topLevelItem(i)->text(0)) + " | " +
                           std::to_string(static_cast<unsigned>(c.kind)) + " | " + c.text +
                           " | " + c.replacement);
        }
        return rows;
    }

    QTreeWidget* list = nullptr;
    std::string answer;              // what the file dialog answers
    std::vector<std::string> asked;  // the file dialogs asked for
};

TEST_F(CriteriaListFileTest, CriteriaMenuHoldsOpenAndSave) {
    QMenu* criteriaMenu = nullptr;
    for (QAction* action : dialog->MenuBar()->actions())
        if (action->text() == "&Criteria") criteriaMenu = action->menu();
    ASSERT_NE(criteriaMenu, nullptr);
    QAction* open = FindCommand(criteriaMenu, ID_OPEN_CRITERIA);
    QAction* save = FindCommand(criteriaMenu, ID_SAVE_CRITERIA);
    ASSERT_NE(open, nullptr);
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(open->text(), "&Open Criteria...");
    EXPECT_EQ(save->text(), "Sa&ve Criteria As...");
    EXPECT_TRUE(open->isEnabled());
    EXPECT_TRUE(save->isEnabled());
    const QList<QAction*> items = criteriaMenu->actions();
    EXPECT_EQ(items.indexOf(save), items.indexOf(open) + 1);
}

// Save then Open gives back the same command list, in order, whatever it held.
TEST_F(CriteriaListFileTest, SaveThenOpenGivesBackTheList) {
    Add(0, "two\nlines", "");
    Add(1, "", "\t> ");
    Add(2, "", "back\\slash");
    Add(3, "", "<!-- top -->");
    Add(4, "", "END\n");
    Add(0, "colour", "color");
    const std::vector<std::string> before = Rows();
    ASSERT_EQ(before.size(), 6u);

    answer = temp / "list.qfc";
    dialog->OnCommand(ID_SAVE_CRITERIA);
    EXPECT_EQ(ReadFile(answer), "quillforge-criteria 1\n"
                                "replace\ttwo\\r\\nlines\t\n"
                                "line-start\t\\t>\\x20\n"
                                "line-end\tback\\\\slash\n"
                                "file-start\t<!-- top -->\n"
                                "file-end\tEND\\r\\n\n"
                                "replace\tcolour\tcolor\n"
                                "end\n");

    dialog->OnCommand(ID_REMOVE_ALL_CRITERIA);
    Add(4, "", "other");
    dialog->OnCommand(ID_OPEN_CRITERIA);
    EXPECT_EQ(Rows(), before);
    EXPECT_TRUE(list->selectedItems().isEmpty());
    EXPECT_THAT(asked, ::testing::ElementsAre("save: Save Criteria As", "open: Open Criteria"));
    EXPECT_TRUE(messages.empty());
}

// The match options go to the file (as version 2) and come back with the list.
TEST_F(CriteriaListFileTest, OptionsAreSavedAndOpened) {
    Ctl<QCheckBox>(IDC_REGEX)->setChecked(true);
    Add(0, "colou?r", "color");
    Ctl<QCheckBox>(IDC_REGEX)->setChecked(false);
    Ctl<QCheckBox>(IDC_MATCH_CASE)->setChecked(false);
    Ctl<QCheckBox>(IDC_WHOLE_WORD)->setChecked(true);
    Add(0, "foo", "bar");
    const std::vector<std::string> before = Rows();
    answer = temp / "options.qfc";
    dialog->OnCommand(ID_SAVE_CRITERIA);
    EXPECT_EQ(ReadFile(answer), "quillforge-criteria 2\n"
                                "replace regex\tcolou?r\tcolor\n"
                                "replace any-case word\tfoo\tbar\n"
                                "end\n");
    dialog->OnCommand(ID_REMOVE_ALL_CRITERIA);
    dialog->OnCommand(ID_OPEN_CRITERIA);
    EXPECT_EQ(Rows(), before);
    EXPECT_EQ(dialog->Criteria().ReadCriterion(1).options, (CMatchOptions{false, false, true}));
    EXPECT_TRUE(messages.empty());

    // A bad pattern in a file is refused with its line, and the list stays.
    WriteFile(temp / "bad.qfc", "quillforge-criteria 2\nreplace regex\t[a\tb\nend\n");
    answer = temp / "bad.qfc";
    dialog->OnCommand(ID_OPEN_CRITERIA);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("line 2: The pattern is not valid at character 1: missing ]: [a"),
              std::string::npos)
        << messages[0];
    EXPECT_EQ(Rows(), before);
}

// A list opened from a file is saved back byte for byte, bytes the edits cannot type
// included.
TEST_F(CriteriaListFileTest, OpenedListSavesBackTheSameBytes) {
    const std::string text = "quillforge-criteria 1\n"
                             "replace\tcaf\\xe9\\x00\tcaf\xC3\xA9\\r\n"  // UTF-8 stays as it is

                             "line-end\t\\x1b[0m\n"
                             "replace\tgone\t\n"
                             "end\n";
    WriteFile(temp / "in.qfc", text);
    answer = temp / "in.qfc";
    dialog->OnCommand(ID_OPEN_CRITERIA);
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(dialog->Criteria().ReadCriterion(0),
              (EditCriterion{CriterionKind::Replace, std::string("caf\xE9\0", 5), "caf\xC3\xA9\r"}));
    answer = temp / "out.qfc";
    dialog->OnCommand(ID_SAVE_CRITERIA);
    EXPECT_EQ(ReadFile(temp / "out.qfc"), text);
}

TEST_F(CriteriaListFileTest, RefusedFileLeavesTheListAsItWas) {
    Add(0, "keep", "me");
    Add(2, "", ";");
    const std::vector<std::string> before = Rows();
    WriteFile(temp / "damaged.qfc", "quillforge-criteria 1\nreplace\ta\tb\nprepend\tx\nend\n");
    WriteFile(temp / "cut.qfc", "quillforge-criteria 1\nreplace\ta\tb\n");
    WriteFile(temp / "newer.qfc", "quillforge-criteria 3\nend\n");
    WriteFile(temp / "separator.qfc", "quillforge-criteria 1\nline-end\tx\n\nreplace\ta\\x05b\tc\nend\n");
    const struct {
        std::string path, error;
    } cases[] = {
        {temp / "damaged.qfc",
         "line 3: unknown kind \"prepend\" (known: replace, line-start, line-end, file-start, "
         "file-end)"},
        {temp / "cut.qfc",
         "line 3: the end line is missing: the file is cut short, or was not saved whole"},
        {temp / "newer.qfc",
         "line 1: version \"3\" of the criteria list format is not known here (this program "
         "reads versions 1 and 2)"},
        {temp / "separator.qfc",
         "line 4: a text holds the byte 0x05, which the command list cannot keep "
         "(quillforge-batch --edits runs this list)"},
        {temp / "missing.qfc", "no such file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        messages.clear();
        answer = c.path;
        dialog->OnCommand(ID_OPEN_CRITERIA);
        EXPECT_THAT(messages, ::testing::ElementsAre("The criteria list was not opened: " + c.path +
                                                     "\n" + c.error));
        EXPECT_EQ(Rows(), before);
    }
}

TEST_F(CriteriaListFileTest, CancelledDialogAndFailedSave) {
    Add(0, "a", "b");
    WriteFile(temp / "list.qfc", "former");
    answer = "";
    dialog->OnCommand(ID_SAVE_CRITERIA);
    dialog->OnCommand(ID_OPEN_CRITERIA);
    EXPECT_EQ(ReadFile(temp / "list.qfc"), "former");
    EXPECT_EQ(Rows(), std::vector<std::string>{"Replace a with b | 0 | a | b"});
    EXPECT_TRUE(messages.empty());

    answer = temp / "no-such-folder/list.qfc";
    dialog->OnCommand(ID_SAVE_CRITERIA);
    EXPECT_THAT(messages, ::testing::ElementsAre("The criteria list was not saved: " + answer +
                                                 "\nit could not be written"));
}

// Answers the next file dialog as a person would: waits for it to show, goes to
// 'folder', types 'name' into the name field and presses the accept button once the
// dialog has taken the name. A dialog still open 20 s after the call is closed and the
// test fails, so that no test hangs on it. The answering ends with the timer returned.
std::unique_ptr<QTimer> AnswerRealFileDialog(const QString& folder, const QString& name,
                                             QString* caption) {
    auto owned = std::make_unique<QTimer>();
    QTimer* timer = owned.get();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto answered = std::make_shared<bool>(false);
    QObject::connect(timer, &QTimer::timeout, [=] {
        QFileDialog* fileDialog = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<QFileDialog*>(window); found && found->isVisible())
                fileDialog = found;
        if (*answered && !fileDialog) {
            timer->stop();
            return;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            timer->stop();
            ADD_FAILURE() << (fileDialog ? "the file dialog did not take the answer"
                                         : "no file dialog showed");
            if (fileDialog) fileDialog->reject();
            return;
        }
        if (!fileDialog || *answered) return;
        auto* nameEdit = fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* buttons = fileDialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QPushButton* accept = nullptr;  // "Open" or "Save" by the dialog's mode
        for (QAbstractButton* button : buttons ? buttons->buttons() : QList<QAbstractButton*>())
            if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
                accept = qobject_cast<QPushButton*>(button);
        ASSERT_NE(nameEdit, nullptr);
        ASSERT_NE(accept, nullptr);
        if (fileDialog->directory() != QDir(folder)) {
            fileDialog->setDirectory(folder);
            return;
        }
        if (nameEdit->text() != name) {
            nameEdit->clear();
            QTest::keyClicks(nameEdit, name);
            return;
        }
        // The button comes alive once the dialog has looked at the typed name.
        if (!accept->isEnabled()) return;
        *answered = true;
        *caption = fileDialog->windowTitle();
        // A click through the button itself: a mouse click would first only close the
        // name field's completion list.
        accept->click();
    });
    timer->start(10);
    return owned;
}

// The twin of the tests above with the real file dialogs.
TEST_F(CriteriaListFileTest, RealFileDialogsSaveAndOpen) {
    SetFileDialogHook({});
    Add(0, "old", "new");
    Add(3, "", "HEAD");
    const std::vector<std::string> before = Rows();

    QString caption;
    const auto saving = AnswerRealFileDialog(ToQt(temp.path()), QStringLiteral("real"), &caption);
    dialog->OnCommand(ID_SAVE_CRITERIA);
    EXPECT_EQ(caption, "Save Criteria As");
    // A name typed without a suffix gets the list's own.
    EXPECT_EQ(ReadFile(temp / "real.qfc"),
              "quillforge-criteria 1\nreplace\told\tnew\nfile-start\tHEAD\nend\n");

    dialog->OnCommand(ID_REMOVE_ALL_CRITERIA);
    const auto opening = AnswerRealFileDialog(ToQt(temp.path()), QStringLiteral("real.qfc"), &caption);
    dialog->OnCommand(ID_OPEN_CRITERIA);
    EXPECT_EQ(caption, "Open Criteria");
    EXPECT_EQ(Rows(), before);
    EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace qf::test
