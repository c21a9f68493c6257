#pragma once
// The busy (wait) cursor over the whole application. Every begin is matched by one end.

#include <QApplication>

namespace qf {

inline void BeginWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
inline void EndWaitCursor() { QApplication::restoreOverrideCursor(); }

}  // namespace qf
