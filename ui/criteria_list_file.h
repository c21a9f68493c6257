#pragma once
// The Criteria menu's "Open Criteria..." and "Save Criteria As...": the command list
// to and from a criteria list file.

#include <QWidget>

#include "ui/criteria_editor.h"

namespace qf {

// Asks for a file and puts its criteria in place of the command list, in order. A file
// that is refused, or whose criteria the list cannot hold, is told in a message box
// naming the path, the line and the reason, and the list stays as it was.
void OpenCriteriaList(QWidget* owner, CCriteriaEditor& criteria);

// Asks for a name and writes the command list to it, in order; a failed write is told
// and leaves any former file at that name as it was. True when the list was written.
// A list opened or written counts as saved (CCriteriaEditor::MarkSaved).
bool SaveCriteriaListAs(QWidget* owner, CCriteriaEditor& criteria);

}  // namespace qf
