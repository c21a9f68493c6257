#pragma once
// A main dialog on the offscreen platform with every box, menu and document opening
// recorded instead of shown, and the settings in a temporary folder.

#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QTest>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"
#include "ui/dialog_template.h"
#include "ui/message_box.h"
#include "ui/quillforge_dlg.h"
#include "ui/shell_open.h"

namespace qf::test {

// One item of a menu as a person sees it.
struct CMenuEntry {
    int nCommand;
    std::string text;
    bool bEnabled;
    bool bDefault;
    bool operator==(const CMenuEntry&) const = default;
};
void PrintTo(const CMenuEntry& entry, std::ostream* os);

// What a real message box showed: its text and its owner.
struct CShownBox {
    QString text;
    QWidget* owner = nullptr;
};
// Runs 'action' with the real message boxes (the hook taken away for good): each box
// that shows is read and clicked away with its OK button. The last box seen.
CShownBox WithRealBoxesClickedAway(const std::function<void()>& action);

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Constructs (loading the settings) and initialises the dialog, shown and active.
    void OpenDialog();

    template <typename T>
    T* Ctl(int id) const {
        return Control<T>(dialog.get(), id);
    }
    // Adds the rows to the selected-file list's selection.
    void SelectFiles(std::initializer_list<int> rows) const;
    // Focuses the control and presses Enter in it.
    void PressEnter(QWidget* widget);
    // Gathers the filter's files from the folder into the list and waits for the job.
    void Gather(const std::string& folder, const char* filter, bool subfolders);
    // Adds a criterion of the kind (the kind combo's index) as typed in the two edits.
    void AddCriterion(int kind, const char* thisText, const char* withText);
    // Whether the controls a running job locks are all enabled.
    bool ControlsEnabled() const;
    void Focus(QWidget* widget);

    CScopedUserFolders folders;
    CTempFolder temp;
    std::unique_ptr<CQuillforgeDlg> dialog;
    std::vector<std::string> messages;  // the texts of the message boxes
    // The questions asked before closing, and the answer each gets ("Close Anyway"
    // unless a test says otherwise). The real box is driven in closing_test.cpp.
    std::vector<std::string> closeQuestions;
    CloseAnswer closeAnswer = CloseAnswer::Close;
    std::vector<std::string> opened;    // the documents asked to be opened
    OpenOutcome openOutcome = OpenOutcome::Opened;  // what asking to open them gives
    std::vector<CMenuEntry> lastMenu;   // the last popup menu shown
    QPoint lastMenuPos;
    int nMenuChoice = 0;                // the command to choose in the next popup
    // The reports the dialog asked to show (never shown as windows here).
    int nReports = 0;
    std::vector<std::string> reportFiles;
    std::vector<unsigned> reportStatuses;
    std::vector<std::size_t> reportSameAs;
    std::vector<unsigned> reportEdits;
};

}  // namespace qf::test
