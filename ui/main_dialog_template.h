#pragma once
// The main dialog's controls, in tab order, in dialog units.

#include "ui/dialog_template.h"

namespace qf {

const CDialogTemplate& MainDialogTemplate();

}  // namespace qf
