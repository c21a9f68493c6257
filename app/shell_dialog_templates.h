#pragma once
// The control tables of the About box and of the splash window.

#include <QDialog>

#include "ui/dialog_template.h"

namespace qf {

const CDialogTemplate& AboutDialogTemplate();
const CDialogTemplate& SplashDialogTemplate();

}  // namespace qf
