/*
 * Puts recording hooks behind the dialog's message boxes, close question, document opening and
 * popup menus, so that a test reads fields instead of facing windows. SetUp installs the hooks but
 * makes no dialog: OpenDialog must run before the helpers that reach controls. TearDown destroys
 * the dialog first and clears the hooks after, so a hook reached during destruction still finds
 * the fixture alive.
 */
#include "tests/ui/dialog_fixture.h"

#include <QCheckBox>
#include <QListView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>

#include "ui/control_ids.h"
#include "ui/menus.h"
#include "ui/message_box.h"
#include "ui/shell_open.h"
#include "ui/text_conversion.h"

namespace qf::test {

void PrintTo(const CMenuEntry& entry, std::ostream* os) {
    *os << entry.nCommand << " \"" << entry.text << "\"" << (entry.bEnabled ? "" : " grayed")
        << (entry.bDefault ? " default" : "");
}

void DialogTest::SetUp() {
    SetMessageBoxHook([this](QWidget*, const QString& text) { messages.push_back(FromQt(text)); });
    SetCloseQuestionHook([this](QWidget*, const QString& text, bool) {
        closeQuestions.push_back(FromQt(text));
        return closeAnswer;
    });
    SetOpenDocumentHook([this](const std::string& path) {
        opened.push_back(path);
        return openOutcome;
    });
    // Records the popup without its separators and answers with the action whose command is
    // nMenuChoice, or null when none matches, as if the menu had been dismissed. A grayed item is
    // returned too if its command matches.
    SetMenuPopupHook([this](QMenu* menu, QPoint pos) -> QAction* {
        lastMenu.clear();
        lastMenuPos = pos;
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator()) continue;
            lastMenu.push_back({CommandId(action), FromQt(action->text()), action->isEnabled(),
                                menu->defaultAction() == action});
            if (CommandId(action) == nMenuChoice) chosen = action;
        }
        // A choice serves one popup; the next one is dismissed unless the test sets the field
        // again.
        nMenuChoice = 0;
        return chosen;
    });
}

void DialogTest::TearDown() {
    dialog.reset();
    SetMessageBoxHook({});
    // SetUp does not install this hook or the file problem hook; clearing them keeps one set by a
    // test from reaching the next.
    SetModelessMessageHook({});
    SetCloseQuestionHook({});
    SetFileProblemHook({});
    SetOpenDocumentHook({});
    SetMenuPopupHook({});
}

void DialogTest::OpenDialog() {
    dialog = std::make_unique<CQuillforgeDlg>();
    // The lists are moved out of each report, so the fields hold the latest one while nReports
    // counts them all.
    dialog->m_runReport = [this](CJobReport report) {
        ++nReports;
        reportFiles = std::move(report.files);
        reportStatuses = std::move(report.statuses);
        reportSameAs = std::move(report.sameAs);
        reportEdits = std::move(report.edits);
    };
    dialog->OnInitDialog();
    dialog->show();
    QApplication::setActiveWindow(dialog.get());
    QApplication::processEvents();
}

void DialogTest::SelectFiles(std::initializer_list<int> rows) const {
    auto* list = Ctl<QListView>(IDC_FILE_LIST);
    for (int row : rows)
        list->selectionModel()->select(list->model()->index(row, 0), QItemSelectionModel::Select);
}

CShownBox WithRealBoxesClickedAway(const std::function<void()>& action) {
    SetMessageBoxHook({});
    CShownBox shown;
    QTimer clicker;
    // A modal box blocks action() in its own event loop, and the timer's ticks run inside that
    // loop.
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(window);
            if (!box || !box->isVisible()) continue;
            shown = {box->text(), box->parentWidget()};
            QAbstractButton* ok = box->button(QMessageBox::Ok);
            QTest::mouseClick(box->windowHandle(), Qt::LeftButton, {}, ok->mapTo(box, ok->rect().center()));
        }
    });
    clicker.start(10);
    action();
    clicker.stop();
    return shown;
}

void DialogTest::Focus(QWidget* widget) {
    widget->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
}

void DialogTest::PressEnter(QWidget* widget) {
    Focus(widget);
    // Keys go to whichever widget took the focus, which may be an inner one such as an editable
    // combo's line edit.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : widget;
    QTest::keyClick(target, Qt::Key_Return);
}

void DialogTest::Gather(const std::string& folder, const char* filter, bool subfolders) {
    Ctl<QComboBox>(IDC_FOLDER)->setEditText(ToQt(folder));
    Ctl<QComboBox>(IDC_FILTER)->setEditText(QString::fromUtf8(filter));
    Ctl<QCheckBox>(IDC_SUBDIRECTORIES)->setChecked(subfolders);
    dialog->OnAddFiles();
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(dialog->WaitForWorker(20000));
}

void DialogTest::AddCriterion(int kind, const char* thisText, const char* withText) {
    Ctl<QComboBox>(IDC_KIND)->setCurrentIndex(kind);
    Ctl<QPlainTextEdit>(IDC_THIS)->setPlainText(QString::fromUtf8(thisText));
    Ctl<QPlainTextEdit>(IDC_WITH)->setPlainText(QString::fromUtf8(withText));
    dialog->Criteria().AddCriterion();
}

bool DialogTest::ControlsEnabled() const {
    for (int id : {IDC_ADD_FILES, IDC_GO, IDC_FILE_LIST, IDC_ADD_CRITERION, IDC_DOWN, IDC_UP})
        if (!Ctl<QWidget>(id)->isEnabled()) return false;
    return true;
}

}  // namespace qf::test
