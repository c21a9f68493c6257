/*
 * Moves the command list to and from a file: ask for a name, convert, report a failure in a
 * message box, and mark the list saved only on success. Opening finishes its checks before
 * touching the list, so a refusal leaves the rows alone.
 */
#include "ui/criteria_list_file.h"

#include <string>
#include <vector>

#include "engine/criteria_file.h"
#include "selection/split_list.h"
#include "ui/file_dialog.h"
#include "ui/message_box.h"
#include "ui/text_conversion.h"

namespace qf {
namespace {

CFileDialogRequest Request(FileDialogMode mode, const char* caption) {
    return {mode, QString::fromUtf8(caption),
            QStringLiteral("Criteria lists (*.qfc);;All files (*)"), QStringLiteral("qfc")};
}

// The line of the first criterion the command list cannot hold whole, or 0. An item
// keeps its texts joined by the list separator, so a text that holds that byte would
// come back cut.
std::size_t FirstLineWithSeparator(const CCriteriaFileRead& read) {
    // The two vectors are read at the same index, so criterionLines must hold an entry for each
    // criterion.
    for (std::size_t i = 0; i < read.criteria.size(); ++i) {
        const EditCriterion& c = read.criteria[i];
        if (c.text.find(kListSeparator) != std::string::npos ||
            c.replacement.find(kListSeparator) != std::string::npos)
            return read.criterionLines[i];
    }
    return 0;
}

}  // namespace

void OpenCriteriaList(QWidget* owner, CCriteriaEditor& criteria) {
    const QString chosen = AskFileName(owner, Request(FileDialogMode::Open, "Open Criteria"));
    if (chosen.isEmpty()) return;
    const std::string path = FromQt(chosen);
    CCriteriaFileRead read = ReadCriteriaFile(path);
    if (read.bOk) {
        if (const std::size_t line = FirstLineWithSeparator(read)) {
            // The finding is written into the read result as if the reader had refused the file,
            // so one branch below reports both cases through ErrorText.
            read.bOk = false;
            read.nLine = line;
            read.strReason =
                "a text holds the byte 0x05, which the command list cannot keep (quillforge-batch "
                "--edits runs this list)";
        }
    }
    if (!read.bOk) {
        ShowErrorMessage(owner, QStringLiteral("The criteria list was not opened: ") + ToQt(path) +
                                    QStringLiteral("\n") + ToQt(read.ErrorText()));
        return;
    }
    criteria.ReplaceCriteria(read.criteria);
    criteria.MarkSaved();
}

bool SaveCriteriaListAs(QWidget* owner, CCriteriaEditor& criteria) {
    const QString chosen = AskFileName(owner, Request(FileDialogMode::Save, "Save Criteria As"));
    // A cancelled dialog also gives false, so the caller cannot tell it from a failed write, which
    // the user has already been told of.
    if (chosen.isEmpty()) return false;
    const std::string path = FromQt(chosen);
    std::vector<EditCriterion> list;
    // Takes the rows only; text still being typed or updated in the edits is not written.
    for (int i = 0; i < criteria.CriterionCount(); ++i) list.push_back(criteria.ReadCriterion(i));
    std::string reason;
    if (!WriteCriteriaFile(path, list, reason)) {
        ShowErrorMessage(owner, QStringLiteral("The criteria list was not saved: ") + ToQt(path) +
                                    QStringLiteral("\n") + ToQt(reason));
        return false;
    }
    criteria.MarkSaved();
    return true;
}

}  // namespace qf
