#pragma once
// CSplashDlg: the splash window shown while the main dialog initialises. Frameless,
// above every other window, without a task-bar entry, centred on the screen; Enter
// and Escape do nothing to it. Its owner ends it by destroying it.

#include <QDialog>

#include <memory>

namespace qf {

class CSplashDlg : public QDialog {
public:
    explicit CSplashDlg(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildWindow();
};

// A splash window, shown and painted at once.
std::unique_ptr<QWidget> ShowSplash();

}  // namespace qf
