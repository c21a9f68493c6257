// The stop flag that the signal handlers of each system set (posix/ and win32/
// stop_signals.cpp install them).

#include "platform/stop_signals.h"

namespace qf {
namespace {

std::atomic<bool> g_bStop{false};
std::atomic<int> g_nRequest{0};

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "a signal handler may only touch lock-free atomics");

}  // namespace

const std::atomic<bool>& StopRequested() { return g_bStop; }

void RequestStop(int request) {
    int none = 0;
    g_nRequest.compare_exchange_strong(none, request);
    g_bStop.store(true);
}

int StopRequest() { return g_nRequest.load(); }

}  // namespace qf
