/*
 * Measures how a window behaves under load in a private home folder. CStallWatch and RunUntil both
 * rely on Qt timers, so the calling thread's event loop must run for either to notice anything.
 */
#include "bench/window_watch.h"

#include <QApplication>
#include <QEventLoop>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>

#include "bench/corpus.h"

namespace qf::bench {

std::string MakeBenchHome(std::string_view prefix) {
    const std::string folder = MakeTempFolder(prefix);
    if (folder.empty()) return folder;
    setenv("HOME", folder.c_str(), 1);
    // The names are appended without a separator, so the folder's path has to end in one.
    setenv("XDG_CONFIG_HOME", (folder + "config").c_str(), 1);
    setenv("XDG_STATE_HOME", (folder + "state").c_str(), 1);
    return folder;
}

double Seconds(const std::function<void()>& fn) {
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

CStallWatch::CStallWatch() {
    m_timer.setInterval(5);
    // restart() returns the milliseconds since the last tick; a blocked thread delays the tick,
    // which lengthens that gap. A stall counts only once a later tick has ended it.
    QObject::connect(&m_timer, &QTimer::timeout,
                     [this] { m_nLongest = std::max(m_nLongest, m_clock.restart()); });
}

void CStallWatch::Start() {
    m_nLongest = 0;
    m_clock.start();
    m_timer.start();
}

qint64 CStallWatch::Stop() {
    m_timer.stop();
    return m_nLongest;
}

void RunUntil(const std::function<bool()>& done) {
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done()) loop.quit();
    });
    check.start(1);
    // Checked first so that a job already done never enters the loop.
    if (!done()) loop.exec();
}

void Settle() {
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
}

std::size_t RssBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6)) * 1024;
    return 0;
}

double MiB(std::size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

}  // namespace qf::bench
