#pragma once
// Every message the program shows goes through here: a box captioned "Quillforge"
// with the error icon. A test installs a hook and no box ever appears.

#include <QString>
#include <QWidget>

#include <functional>

namespace qf {

inline constexpr const char* kCaption = "Quillforge";

// Shows the message modally, owned by 'owner' (may be null), and returns when it has
// been dismissed.
void ShowErrorMessage(QWidget* owner, const QString& text);

// Shows the message without blocking any window; 'dismissed' runs when the user has
// closed it. The box belongs to 'owner' (its window, when 'owner' is a control), so
// that it stays above it and takes input even while 'owner' runs modally; a box
// without an owner would be blocked by any modal window and could never be closed.
void ShowErrorMessageModeless(QWidget* owner, const QString& text, std::function<void()> dismissed);

// With a hook installed, both calls hand it the owner and the text instead of showing
// anything, and the modeless one calls 'dismissed' at once.
using MessageBoxHook = std::function<void(QWidget* owner, const QString& text)>;
void SetMessageBoxHook(MessageBoxHook hook);

// With this hook installed, the modeless call hands it the owner, the text and the
// dismissal, which the hook runs when it likes (a test holds a message open this way).
using ModelessMessageHook =
    std::function<void(QWidget* owner, const QString& text, std::function<void()> dismiss)>;
void SetModelessMessageHook(ModelessMessageHook hook);

// The file-access message of an edit run: the modeless box with a check item
// "Do not stop for the other files of this run", ticked as it shows. 'dismissed' runs
// when the user has closed it, with whether the item was ticked then. With a hook
// above installed, the hook gets the text and the answer is ticked; with a
// FileProblemHook installed, that hook answers.
inline constexpr const char* kDoNotStopText = "&Do not stop for the other files of this run";
void ShowFileProblemModeless(QWidget* owner, const QString& text,
                             std::function<void(bool doNotStop)> dismissed);
using FileProblemHook = std::function<void(QWidget* owner, const QString& text,
                                           std::function<void(bool doNotStop)> dismiss)>;
void SetFileProblemHook(FileProblemHook hook);

// Asks a yes-or-no question modally, with No as the default answer; true for Yes. A
// test installs a hook that answers instead.
bool AskYesNo(QWidget* owner, const QString& text);
using QuestionHook = std::function<bool(QWidget* owner, const QString& text)>;
void SetQuestionHook(QuestionHook hook);

// Asks before the window closes with work in it: "&Save Criteria..." (only when
// 'offerSave'), "&Close Anyway" or "S&tay", Stay being the default and Escape's answer.
// A test installs a hook that answers instead.
enum class CloseAnswer { Save, Close, Stay };
CloseAnswer AskBeforeClosing(QWidget* owner, const QString& text, bool offerSave);
using CloseQuestionHook = std::function<CloseAnswer(QWidget* owner, const QString& text, bool offerSave)>;
void SetCloseQuestionHook(CloseQuestionHook hook);

}  // namespace qf
