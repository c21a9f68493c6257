#include "ui/message_box.h"

#include <QMessageBox>

namespace qf {
namespace {
MessageBoxHook& Hook() {
    static MessageBoxHook hook;
    return hook;
}
ModelessMessageHook& ModelessHook() {
    static ModelessMessageHook hook;
    return hook;
}
}  // namespace

void SetModelessMessageHook(ModelessMessageHook hook) { ModelessHook() = std::move(hook); }

void SetMessageBoxHook(MessageBoxHook hook) { Hook() = std::move(hook); }

void ShowErrorMessage(QWidget* owner, const QString& text) {
    if (Hook()) {
        Hook()(owner, text);
        return;
    }
    QMessageBox::critical(owner, QString::fromUtf8(kCaption), text);
}

void ShowErrorMessageModeless(const QString& text, std::function<void()> dismissed) {
    if (ModelessHook()) {
        ModelessHook()(text, std::move(dismissed));
        return;
    }
    if (Hook()) {
        Hook()(nullptr, text);
        if (dismissed) dismissed();
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Critical, QString::fromUtf8(kCaption), text,
                                QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    QObject::connect(box, &QMessageBox::finished, box, [dismissed](int) {
        if (dismissed) dismissed();
    });
    box->show();
}

}  // namespace qf
