#pragma once
// Asking the user for a file to open or a name to save under. A test installs a hook
// that answers instead, so that no dialog ever waits for input.

#include <QString>
#include <QWidget>

#include <functional>

namespace qf {

enum class FileDialogMode { Open, Save };

struct CFileDialogRequest {
    FileDialogMode mode = FileDialogMode::Open;
    QString caption;
    QString filter;         // e.g. "Criteria lists (*.qfc);;All files (*)"
    QString defaultSuffix;  // added to a name saved without one, e.g. "qfc"
};

// Shows the file dialog modally, owned by 'owner', and returns the chosen path, or ""
// when the user cancelled. Open asks for an existing file; Save for any name and
// confirms replacing an existing file.
QString AskFileName(QWidget* owner, const CFileDialogRequest& request);

// With a hook installed, AskFileName hands it the owner and the request and returns
// what it returns.
using FileDialogHook = std::function<QString(QWidget* owner, const CFileDialogRequest& request)>;
void SetFileDialogHook(FileDialogHook hook);

}  // namespace qf
