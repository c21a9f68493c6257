#pragma once
// The control tables of the About box and of the splash window.

#include <QDialog>

#include "ui/dialog_template.h"

namespace qf {

const CDialogTemplate& AboutDialogTemplate();
const CDialogTemplate& SplashDialogTemplate();

// Gives 'dialog' the font, caption, controls and fixed size of its template.
void BuildShellDialog(QDialog* dialog, const CDialogTemplate& layout, const QFont& font);

}  // namespace qf
