#pragma once
// Measuring the window in the benchmarks: wall time, the longest stall of the window's
// thread, the loop served until a job ends, and the memory the process holds.

#include <QElapsedTimer>
#include <QTimer>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace qf::bench {

// A new temporary folder (see MakeTempFolder) that HOME, XDG_CONFIG_HOME
// (<folder>config) and XDG_STATE_HOME (<folder>state) then point into, so that nothing
// of the user's is read or written. Empty when it cannot be made.
std::string MakeBenchHome(std::string_view prefix);

// The seconds 'fn' takes.
double Seconds(const std::function<void()>& fn);

// Watches the window's thread: the longest gap between two ticks of a 5 ms timer.
class CStallWatch {
public:
    CStallWatch();
    void Start();
    qint64 Stop();  // the longest gap, in milliseconds

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_nLongest = 0;
};

// Serves the window, as its own loop would (sleeping when there is nothing to do),
// until 'done' holds; 'done' is looked at every millisecond.
void RunUntil(const std::function<bool()>& done);
// Lets the window handle what is queued.
void Settle();

// The resident set size now, in bytes; and bytes as MiB.
std::size_t RssBytes();
double MiB(std::size_t bytes);

}  // namespace qf::bench
