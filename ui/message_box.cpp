#include "ui/message_box.h"

#include <QMessageBox>
#include <QPushButton>

#include <memory>
#include <utility>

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
QuestionHook& AskHook() {
    static QuestionHook hook;
    return hook;
}
CloseQuestionHook& CloseHook() {
    static CloseQuestionHook hook;
    return hook;
}
}  // namespace

void SetCloseQuestionHook(CloseQuestionHook hook) { CloseHook() = std::move(hook); }

CloseAnswer AskBeforeClosing(QWidget* owner, const QString& text, bool offerSave) {
    if (CloseHook()) return CloseHook()(owner, text, offerSave);
    QMessageBox box(QMessageBox::Question, QString::fromUtf8(kCaption), text, QMessageBox::NoButton, owner);
    QAbstractButton* save =
        offerSave ? box.addButton(QStringLiteral("&Save Criteria..."), QMessageBox::AcceptRole) : nullptr;
    QAbstractButton* close = box.addButton(QStringLiteral("&Close Anyway"), QMessageBox::DestructiveRole);
    QPushButton* stay = box.addButton(QStringLiteral("S&tay"), QMessageBox::RejectRole);
    box.setDefaultButton(stay);
    box.setEscapeButton(stay);
    box.exec();
    if (save && box.clickedButton() == save) return CloseAnswer::Save;
    if (box.clickedButton() == close) return CloseAnswer::Close;
    return CloseAnswer::Stay;
}

void SetQuestionHook(QuestionHook hook) { AskHook() = std::move(hook); }

bool AskYesNo(QWidget* owner, const QString& text) {
    if (AskHook()) return AskHook()(owner, text);
    return QMessageBox::question(owner, QString::fromUtf8(kCaption), text,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void SetModelessMessageHook(ModelessMessageHook hook) { ModelessHook() = std::move(hook); }

void SetMessageBoxHook(MessageBoxHook hook) { Hook() = std::move(hook); }

void ShowErrorMessage(QWidget* owner, const QString& text) {
    if (Hook()) {
        Hook()(owner, text);
        return;
    }
    QMessageBox::critical(owner, QString::fromUtf8(kCaption), text);
}

void ShowErrorMessageModeless(QWidget* owner, const QString& text, std::function<void()> dismissed) {
    if (owner) owner = owner->window();
    if (ModelessHook()) {
        ModelessHook()(owner, text, std::move(dismissed));
        return;
    }
    if (Hook()) {
        Hook()(owner, text);
        if (dismissed) dismissed();
        return;
    }
    // A child window of the owner: Qt lets a modal window's own children take input,
    // and NonModal leaves the owner itself usable meanwhile.
    auto* box = new QMessageBox(QMessageBox::Critical, QString::fromUtf8(kCaption), text,
                                QMessageBox::Ok, owner);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    // Whoever waits for the box is released once: when it is dismissed, or when it is
    // destroyed with its owner before that.
    auto release = std::make_shared<std::function<void()>>(std::move(dismissed));
    const auto releaseOnce = [release] {
        if (std::function<void()> call = std::exchange(*release, {})) call();
    };
    QObject::connect(box, &QMessageBox::finished, box, [releaseOnce](int) { releaseOnce(); });
    QObject::connect(box, &QObject::destroyed, [releaseOnce] { releaseOnce(); });
    box->show();
}

}  // namespace qf
