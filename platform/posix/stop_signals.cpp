#include "platform/stop_signals.h"

#include <signal.h>

namespace qf {
namespace {

std::atomic<bool> g_bStop{false};
std::atomic<int> g_nRequest{0};

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "a signal handler may only touch lock-free atomics");

void OnStopSignal(int signal) { RequestStop(signal); }

}  // namespace

void InstallStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // The first signal is caught; the handler then goes back to the default, so that a
    // second one ends the program as the user asked twice.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

const std::atomic<bool>& StopRequested() { return g_bStop; }

void RequestStop(int request) {
    int none = 0;
    g_nRequest.compare_exchange_strong(none, request);
    g_bStop.store(true);
}

int StopRequest() { return g_nRequest.load(); }

}  // namespace qf
