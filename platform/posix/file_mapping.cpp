#include "platform/file_mapping.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <mutex>

namespace qf {
namespace {

// The mappings alive now, for the bus-error handler to tell its own faults from any
// other. A slot is taken by its mapping's owner only; the handler reads them without
// a lock (start is published after length, and cleared before the unmapping).
struct CSlot {
    std::atomic<std::uintptr_t> start{0};
    std::atomic<std::size_t> length{0};
    std::atomic<bool> lost{false};
    std::atomic<bool> taken{false};
};
constexpr int kSlots = 256;
CSlot g_slots[kSlots];
std::size_t g_nPage = 4096;
struct sigaction g_previous {};

// A read past the end of a file that was cut shorter while mapped raises SIGBUS. The
// rest of that mapping is replaced with zero pages and marked lost, and the read goes
// on. A fault that is not in a mapping of ours gets the action that was there before.
void OnBusError(int signal, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
    if (info->si_code > 0) {  // raised by a fault, not sent
        for (CSlot& slot : g_slots) {
            const std::uintptr_t start = slot.start.load(std::memory_order_acquire);
            if (start == 0) continue;
            const std::size_t length = slot.length.load(std::memory_order_relaxed);
            if (at < start || at - start >= length) continue;
            const std::uintptr_t page = at & ~(std::uintptr_t{g_nPage} - 1);
            const std::uintptr_t end = start + ((length + g_nPage - 1) & ~(g_nPage - 1));
            if (mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                     MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) != MAP_FAILED) {
                slot.lost.store(true, std::memory_order_relaxed);
                errno = savedErrno;
                return;
            }
        }
    }
    sigaction(SIGBUS, &g_previous, nullptr);
    if (g_previous.sa_flags & SA_SIGINFO) {
        if (g_previous.sa_sigaction) g_previous.sa_sigaction(signal, info, context);
    } else if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
        g_previous.sa_handler(signal);
    } else if (info->si_code <= 0) {
        raise(signal);
    }
    // A fault under the default action happens again on return, and now ends the program.
    errno = savedErrno;
}

bool GuardInstalled() {
    static const bool installed = [] {
        const long page = sysconf(_SC_PAGESIZE);
        if (page > 0) g_nPage = static_cast<std::size_t>(page);
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        return sigaction(SIGBUS, &action, &g_previous) == 0;
    }();
    return installed;
}

int TakeSlot() {
    for (int i = 0; i < kSlots; ++i) {
        bool expected = false;
        if (g_slots[i].taken.compare_exchange_strong(expected, true)) return i;
    }
    return -1;
}

}  // namespace

bool CFileMapping::Map(std::intptr_t handle, std::uint64_t size) {
    Release();
    if (size == 0 || size > SIZE_MAX || !GuardInstalled()) {
        errno = EINVAL;
        return false;
    }
    const int slot = TakeSlot();
    if (slot < 0) {
        errno = EBUSY;
        return false;
    }
    const auto length = static_cast<std::size_t>(size);
    // Populated at once: the file is read ahead as one stream, and the searches that
    // follow take no page faults.
    void* data = mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE,
                      static_cast<int>(handle), 0);
    if (data == MAP_FAILED) {
        g_slots[slot].taken.store(false);
        return false;
    }
    CSlot& guard = g_slots[slot];
    guard.lost.store(false, std::memory_order_relaxed);
    guard.length.store(length, std::memory_order_relaxed);
    guard.start.store(reinterpret_cast<std::uintptr_t>(data), std::memory_order_release);
    m_pData = data;
    m_nSize = length;
    m_nSlot = slot;
    return true;
}

bool CFileMapping::Lost() const {
    return m_nSlot >= 0 && g_slots[m_nSlot].lost.load(std::memory_order_relaxed);
}

void CFileMapping::Release() {
    if (!m_pData) return;
    CSlot& guard = g_slots[m_nSlot];
    guard.start.store(0, std::memory_order_release);
    munmap(m_pData, m_nSize);
    guard.lost.store(false, std::memory_order_relaxed);
    guard.taken.store(false, std::memory_order_release);
    m_pData = nullptr;
    m_nSize = 0;
    m_nSlot = -1;
}

}  // namespace qf
