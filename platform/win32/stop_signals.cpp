#include "platform/stop_signals.h"

#include <windows.h>

namespace qf {
namespace {

std::atomic<int> g_nConsoleEvents{0};

// Runs on a thread of its own that the system starts for the console event.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    int request = kStopInterrupt;
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            break;
        case CTRL_CLOSE_EVENT:
            request = kStopHangUp;
            break;
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            request = kStopTerminate;
            break;
        default:
            return FALSE;
    }
    // A second request ends the program as the default handler would.
    if (g_nConsoleEvents.fetch_add(1) > 0) return FALSE;
    RequestStop(request);
    return TRUE;
}

}  // namespace

void InstallStopSignals() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

}  // namespace qf
