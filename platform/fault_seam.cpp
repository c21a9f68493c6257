/*
 * Keeps one process-wide hook behind an atomic flag; a refusal surfaces as errno EIO.
 */
#include "platform/fault_seam.h"

#include <cerrno>

namespace qf {
namespace {
std::atomic<bool> g_hookSet{false};
FileOpHook g_hook;
}  // namespace

void SetFileOpHook(FileOpHook hook) {
    g_hookSet.store(false, std::memory_order_release);
    g_hook = std::move(hook);
    // Raised only after the move; an empty hook leaves it false.
    g_hookSet.store(static_cast<bool>(g_hook), std::memory_order_release);
}

bool FileOpAllowed(FileOp op) {
    if (!g_hookSet.load(std::memory_order_acquire)) return true;
    if (g_hook(op)) return true;
    errno = EIO;
    return false;
}

}  // namespace qf
