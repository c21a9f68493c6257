/*
 * Shows the program's errors and questions, each entry point first looking for a hook that answers
 * in place of a box. The modal calls return the answer directly; the modeless ones return at once
 * and report through a callback. ShowFileProblemModeless tries its own hook, then passes the text
 * to ShowErrorMessageModeless if a message hook is set, and otherwise adds a check box to the same
 * kind of box. The hooks are process-wide and stay until replaced; those for errors do not answer
 * questions.
 */
#include "ui/message_box.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>

#include <QPointer>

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
FileProblemHook& ProblemHook() {
    static FileProblemHook hook;
    return hook;
}

// The box of ShowErrorMessageModeless, not shown yet; 'dismissed' runs once, when it
// is closed or destroyed with its owner before that.
QMessageBox* ModelessBox(QWidget* owner, const QString& text, std::function<void()> dismissed) {
    // A child window of the owner: Qt lets a modal window's own children take input,
    // and NonModal leaves the owner itself usable meanwhile.
    auto* box = new QMessageBox(QMessageBox::Critical, QString::fromUtf8(kCaption), text,
                                QMessageBox::Ok, owner);
    // Nobody keeps the box, so closing it must also delete it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    // Both connections below share this one callback, so that whichever fires first uses it up.
    auto release = std::make_shared<std::function<void()>>(std::move(dismissed));
    const auto releaseOnce = [release] {
        // The callback is taken out before it runs, so a nested or later signal finds nothing to
        // call. A user closing the box triggers 'finished' and afterwards 'destroyed', yet the
        // caller hears once.
        if (std::function<void()> call = std::exchange(*release, {})) call();
    };
    QObject::connect(box, &QMessageBox::finished, box, [releaseOnce](int) { releaseOnce(); });
    // Covers an owner deleted with the box still open, when 'finished' is not sent. The message
    // box part is already gone by then, so the handler must not touch it.
    QObject::connect(box, &QObject::destroyed, [releaseOnce] { releaseOnce(); });
    return box;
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
    // The null test matters when saving is not offered: a missing clicked button would otherwise
    // equal the missing save button and count as Save.
    if (save && box.clickedButton() == save) return CloseAnswer::Save;
    if (box.clickedButton() == close) return CloseAnswer::Close;
    return CloseAnswer::Stay;
}

void SetFileProblemHook(FileProblemHook hook) { ProblemHook() = std::move(hook); }

void ShowFileProblemModeless(QWidget* owner, const QString& text,
                             std::function<void(bool doNotStop)> dismissed) {
    // Done before the hooks are tried, so they too receive the window and not the control.
    if (owner) owner = owner->window();
    if (ProblemHook()) {
        ProblemHook()(owner, text, std::move(dismissed));
        return;
    }
    if (ModelessHook() || Hook()) {
        ShowErrorMessageModeless(owner, text, [dismissed = std::move(dismissed)] {
            // True matches the state in which the real check box opens.
            if (dismissed) dismissed(true);
        });
        return;
    }
    auto* check = new QCheckBox(QString::fromUtf8(kDoNotStopText));
    check->setChecked(true);
    // The check box is the box's child: read while the box is closed, before it goes.
    QPointer<QCheckBox> item(check);
    // If the box is destroyed without being closed, its check box has gone first, so the pointer
    // is null and the answer is false.
    QMessageBox* box = ModelessBox(owner, text, [item, dismissed = std::move(dismissed)] {
        if (dismissed) dismissed(item && item->isChecked());
    });
    // Makes the check box a child of the box, which then deletes it.
    box->setCheckBox(check);
    box->show();
}

void SetQuestionHook(QuestionHook hook) { AskHook() = std::move(hook); }

bool AskYesNo(QWidget* owner, const QString& text) {
    if (AskHook()) return AskHook()(owner, text);
    // No is the default, so pressing Enter straight away gives false.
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
        // Here the callback runs before this function returns, so callers must have their state
        // ready before the call.
        if (dismissed) dismissed();
        return;
    }
    ModelessBox(owner, text, std::move(dismissed))->show();
}

}  // namespace qf
