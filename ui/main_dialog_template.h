#pragma once
// The main dialog's controls, in tab order, in dialog units. When the window grows, the
// left pane keeps its width and its folder tree takes the new height; on the right the
// file list and the command list take the new width and half the new height each, the
// criterion row between them moving down by half; the "this" and "with" edits, which
// the criteria editor places, share the new width. The buttons keep to their edges.

#include "ui/dialog_template.h"

namespace qf {

const CDialogTemplate& MainDialogTemplate();

}  // namespace qf
