/*
 * Opens a document through the desktop and words the failure when that does not work. An installed
 * hook takes the place of both the file check and the desktop request, while the message box still
 * follows from whatever outcome it returns.
 */
#include "ui/shell_open.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "ui/message_box.h"
#include "ui/text_conversion.h"

namespace qf {
namespace {
// Returned by reference so that the setter can replace it; an empty function means no hook.
std::function<OpenOutcome(const std::string&)>& Hook() {
    static std::function<OpenOutcome(const std::string&)> hook;
    return hook;
}
}  // namespace

void SetOpenDocumentHook(std::function<OpenOutcome(const std::string&)> hook) { Hook() = std::move(hook); }

OpenOutcome OpenDocument(const std::string& path) {
    if (Hook()) return Hook()(path);
    const QString name = QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
    // A directory fails isFile() too, so it is reported as missing.
    if (path.empty() || !QFileInfo(name).isFile()) return OpenOutcome::Missing;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(name)) ? OpenOutcome::Opened
                                                                : OpenOutcome::NoProgram;
}

std::string OpenFailureText(const std::string& path, OpenOutcome outcome) {
    switch (outcome) {
        case OpenOutcome::Opened:
            return {};
        case OpenOutcome::Missing:
            return "Cannot open " + path + ": there is no such file (it may have been moved or deleted).";
        case OpenOutcome::NoProgram:
            return "Cannot open " + path +
                   ": no program is set up to open this kind of file, or it could not be started.";
    }
    // Reached only with a value outside the enumeration.
    return {};
}

void OpenDocumentOrSay(QWidget* owner, const std::string& path) {
    const OpenOutcome outcome = OpenDocument(path);
    // The path is decoded for display only; opening has already used the original bytes.
    if (outcome != OpenOutcome::Opened) ShowErrorMessage(owner, ToQt(OpenFailureText(path, outcome)));
}

}  // namespace qf
