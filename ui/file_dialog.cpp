/*
 * Turns a request into a configured Qt file dialog and returns the first chosen path, unless a
 * process-wide hook is set, which then answers before any dialog is built.
 */
#include "ui/file_dialog.h"

#include <QFileDialog>
#include <QStringList>

namespace qf {
namespace {
FileDialogHook& Hook() {
    static FileDialogHook hook;
    return hook;
}
}  // namespace

void SetFileDialogHook(FileDialogHook hook) { Hook() = std::move(hook); }

QString AskFileName(QWidget* owner, const CFileDialogRequest& request) {
    if (Hook()) return Hook()(owner, request);
    QFileDialog dialog(owner, request.caption, QString(), request.filter);
    const bool save = request.mode == FileDialogMode::Save;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // AnyFile accepts a save name that does not exist yet; ExistingFile would refuse it.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!request.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(request.defaultSuffix);
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.front();
}

}  // namespace qf
