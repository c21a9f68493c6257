#pragma once
// The program's icon: a quill over a page.

#include <QIcon>

namespace qf {

QIcon AppIcon();

}  // namespace qf
