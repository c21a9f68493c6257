// Closing the window never loses listed work by a key: Escape, the close box and
// File > Exit ask when files are listed or the criteria list is not saved.

#include <QAbstractButton>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>

#include <cstdio>

#include <gmock/gmock.h>

#include "engine/criteria_file.h"
#include "settings/settings.h"
#include "tests/ui/dialog_fixture.h"
#include "ui/control_ids.h"
#include "ui/file_dialog.h"
#include "ui/menus.h"
#include "ui/message_box.h"
#include "ui/text_conversion.h"

namespace qf::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ClosingTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        OpenDialog();
    }
    void TearDown() override {
        SetFileDialogHook({});
        DialogTest::TearDown();
    }
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (int i = 0; i < dialog->Criteria().CriterionCount(); ++i)
            rows.push_back(dialog->Criteria().CriterionStorage(i));
        return rows;
    }
};

TEST_F(ClosingTest, EscapeWithACriterionAsksAndStayKeepsTheList) {
    AddCriterion(0, "old", "new");
    closeAnswer = CloseAnswer::Stay;
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_THAT(closeQuestions, ElementsAre("Close Quillforge? The window holds 1 criterion not saved, "
                                            "which will be lost when it closes."));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_THAT(Rows(), ElementsAre("old\x05new"));

    closeAnswer = CloseAnswer::Close;
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(LoadSettings(), CSettings());  // Escape saves no setting, as ever
}

// Each way to close, with files and criteria listed: the question names both, and
// "Stay" keeps the window whichever way was taken.
TEST_F(ClosingTest, EveryWayToCloseAsksWhenWorkIsListed) {
    dialog->Files().Insert(0, temp / "a.htm");
    dialog->Files().Insert(1, temp / "b.htm");
    AddCriterion(3, "", "top");
    AddCriterion(4, "", "end");
    closeAnswer = CloseAnswer::Stay;
    const std::string asked = "Close Quillforge? The window holds 2 files listed and 2 criteria not "
                              "saved, which will be lost when it closes.";
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    dialog->close();
    QTest::keyClick(dialog.get(), Qt::Key_Q, Qt::ControlModifier);
    FindCommand(dialog->MenuBar(), ID_EXIT)->trigger();
    EXPECT_THAT(closeQuestions, ElementsAre(asked, asked, asked, asked));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->Files().Count(), 2);
    EXPECT_EQ(dialog->Criteria().CriterionCount(), 2);
}

// Escape in a criterion edit that holds text keeps the text and the window: no
// question, nothing cleared.
TEST_F(ClosingTest, EscapeInATextBoxWithTextNeitherClearsNorCloses) {
    AddCriterion(0, "kept", "too");
    auto* edit = Ctl<QPlainTextEdit>(IDC_THIS);
    edit->setPlainText(QStringLiteral("typed"));
    Focus(edit);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(edit->toPlainText(), "typed");
    EXPECT_THAT(closeQuestions, IsEmpty());
    EXPECT_EQ(dialog->Criteria().CriterionCount(), 1);
}

// A list just saved, or just opened, closes at once; a change after that asks again.
// "Save Criteria..." in the question writes the list and then closes.
TEST_F(ClosingTest, ASavedListClosesAtOnceAndSaveFromTheQuestionWrites) {
    const std::string file = temp / "list.qfc";
    SetFileDialogHook([&](QWidget*, const CFileDialogRequest&) { return ToQt(file); });
    AddCriterion(0, "a", "b");
    dialog->OnCommand(ID_SAVE_CRITERIA);
    dialog->close();
    EXPECT_THAT(closeQuestions, IsEmpty());
    EXPECT_FALSE(dialog->isVisible());

    OpenDialog();
    dialog->OnCommand(ID_OPEN_CRITERIA);
    ASSERT_EQ(dialog->Criteria().CriterionCount(), 1);
    AddCriterion(0, "c", "d");
    std::remove(file.c_str());
    closeAnswer = CloseAnswer::Save;
    FindCommand(dialog->MenuBar(), ID_EXIT)->trigger();
    EXPECT_EQ(closeQuestions.size(), 1u);
    EXPECT_FALSE(dialog->isVisible());
    const std::vector<EditCriterion> both = {{CriterionKind::Replace, "a", "b"},
                                             {CriterionKind::Replace, "c", "d"}};
    EXPECT_EQ(ReadFile(file), FormatCriteriaList(both));
}

// The real question box: "Stay" is the default and keeps the window; "Close Anyway"
// closes it. Driven by clicks, as a person would.
TEST_F(ClosingTest, RealQuestionBoxOffersSaveCloseAndStay) {
    SetCloseQuestionHook({});
    AddCriterion(0, "old", "new");
    QString clickFirst = QStringLiteral("S&tay");
    QStringList seen;
    QTimer clicker;
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(window);
            if (!box || !box->isVisible()) continue;
            seen.clear();
            for (QAbstractButton* button : box->buttons()) seen << button->text();
            EXPECT_EQ(box->defaultButton()->text(), "S&tay");
            EXPECT_EQ(box->parentWidget(), dialog.get());
            for (QAbstractButton* button : box->buttons())
                if (button->text() == clickFirst)
                    QTest::mouseClick(box->windowHandle(), Qt::LeftButton, {},
                                      button->mapTo(box, button->rect().center()));
        }
    });
    clicker.start(10);
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->Criteria().CriterionCount(), 1);
    seen.sort();
    EXPECT_EQ(seen, QStringList({"&Close Anyway", "&Save Criteria...", "S&tay"}));

    clickFirst = QStringLiteral("&Close Anyway");
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    clicker.stop();
    EXPECT_FALSE(dialog->isVisible());
}

// With nothing listed, Ctrl+Q closes at once and saves the settings, as the close box does.
TEST_F(ClosingTest, CtrlQClosesAnEmptyWindowAndSavesTheSettings) {
    Ctl<QComboBox>(IDC_FOLDER)->setEditText(QStringLiteral("/srv"));
    QTest::keyClick(dialog.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_THAT(closeQuestions, IsEmpty());
    EXPECT_EQ(LoadSettings().m_strWorkingDir, "/srv");
    EXPECT_EQ(FromQt(FindCommand(dialog->MenuBar(), ID_EXIT)->shortcut().toString()), "Ctrl+Q");
}

}  // namespace
}  // namespace qf::test
