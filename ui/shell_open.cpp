#include "ui/shell_open.h"

#include <QDesktopServices>
#include <QFile>
#include <QUrl>

namespace qf {
namespace {
std::function<void(const std::string&)>& Hook() {
    static std::function<void(const std::string&)> hook;
    return hook;
}
}  // namespace

void SetOpenDocumentHook(std::function<void(const std::string&)> hook) { Hook() = std::move(hook); }

void OpenDocument(const std::string& path) {
    if (Hook()) {
        Hook()(path);
        return;
    }
    const QString name = QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
    QDesktopServices::openUrl(QUrl::fromLocalFile(name));
}

}  // namespace qf
