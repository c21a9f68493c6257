#pragma once
// CAboutDlg: the About box. Besides the version, the maker's notices and the license
// (its name, and its whole text in a read-only box that scrolls), it holds the
// switch of the "Open Quillforge Here" verb (explorer_verb.h): button 1032, which the
// box never shows; its caption says what a click would do and is the switch's state.

#include <QDialog>

class QPushButton;

namespace qf {

inline constexpr const char* kRegisterCaption = "Register in &Explorer";
inline constexpr const char* kUnregisterCaption = "Unregister in &Explorer";

class CAboutDlg : public QDialog {
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    // Sets the switch's caption from the registry; called once, before the box shows.
    void OnInitDialog();
    // OnInitDialog, then runs the box modally until "OK" or Escape ends it.
    int DoModal();

    // "Unregister in &Explorer" when the folder verb is registered, else
    // "Register in &Explorer".
    void UpdateRegisterButton();
    // The switch's click: registers the verb for the program when the caption reads
    // "Register in &Explorer", otherwise unregisters it. The caption changes only when
    // every step succeeded.
    void OnRegisterExplorer();

private:
    void BuildWindow();

    QPushButton* m_registerButton = nullptr;
    bool m_bInitialised = false;
};

}  // namespace qf
