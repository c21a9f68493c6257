#pragma once
// Stopping a run cleanly when the user or the system asks the program to end: Ctrl-C,
// a terminate request, a closed terminal, and a reader of the output that went away.
//
// The first such request sets a flag that the run reads between files; the program
// then finishes the files it has begun, keeps what it changed for undo, says so and
// exits with the status a shell expects of that signal (128 + its number). A second
// request of the same kind ends the program at once, as the signal would by default;
// what it was writing is settled by the next start.

#include <atomic>

namespace qf {

// The numbers of the requests, as POSIX numbers the signals (and a shell reports them).
inline constexpr int kStopInterrupt = 2;   // Ctrl-C (SIGINT; Ctrl-C or Ctrl-Break on Windows)
inline constexpr int kStopHangUp = 1;      // the terminal closed (SIGHUP; the console closed)
inline constexpr int kStopTerminate = 15;  // SIGTERM (logging off or shutting down on Windows)
inline constexpr int kStopBrokenPipe = 13;  // SIGPIPE: the reader of the output went away

// Catches the requests above from now on. A broken pipe no longer ends the program:
// the write that meets it fails (EPIPE), and the caller calls RequestStop.
void InstallStopSignals();

// Set by the first request; read by the run between files.
const std::atomic<bool>& StopRequested();

// Asks for a stop from inside the program (a broken pipe found by a write).
void RequestStop(int request);

// The request that set the flag, 0 when none has.
int StopRequest();

// The exit status for a run stopped by 'request': 128 + its number.
inline int StopExitStatus(int request) { return 128 + request; }

}  // namespace qf
