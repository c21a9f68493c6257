/*
 * Draws a one-line progress bar on standard error and wipes it again. Show rebuilds the whole line
 * each time and overwrites the last one; Clear erases it. Both rely on a flag that says whether a
 * bar is on the line now.
 */
#include "batch/progress_bar.h"

#include <string>

#include "platform/std_streams.h"

namespace qf {
namespace {

constexpr int kBarWidth = 30;
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

void WriteToStderr(const std::string& text) { WriteUnbuffered(StdStream::Error, text); }

}  // namespace

CProgressBar::CProgressBar(bool enabled)
    : m_bEnabled(enabled), m_start(std::chrono::steady_clock::now()) {}

void CProgressBar::Show(std::size_t done, std::size_t total, bool force) {
    if (!m_bEnabled) return;
    const auto now = std::chrono::steady_clock::now();
    // The time limit counts only while a bar is on screen, so the first call, and the first after
    // Clear, draws at once.
    if (!force && m_bShown && now - m_lastDrawn < kRedrawEvery) return;
    m_lastDrawn = now;
    const double seconds = std::chrono::duration<double>(now - m_start).count();
    // With 7 of 20 files, 7 * 30 / 20 gives 10 '#' and 20 dots; a total of 0 shows a full bar.
    // 'done' must not exceed 'total', or the count of dots below would turn negative.
    const int filled = total ? static_cast<int>(done * kBarWidth / total) : kBarWidth;
    std::string line = "\r[";
    line.append(static_cast<std::size_t>(filled), '#');
    line.append(static_cast<std::size_t>(kBarWidth - filled), '.');
    line += "] " + std::to_string(done) + "/" + std::to_string(total) + " files";
    // The rate is the average since construction: 120 files after 1.5 s show 80 files/s. In the
    // first 0.05 s it would be a meaningless figure.
    if (seconds > 0.05)
        line += ", " + std::to_string(static_cast<long long>(static_cast<double>(done) / seconds)) +
                " files/s";
    // Erases what a longer earlier line left to the right.
    line += "\033[K";
    WriteToStderr(line);
    m_bShown = true;
}

void CProgressBar::Clear() {
    if (!m_bShown) return;
    WriteToStderr("\r\033[K");
    m_bShown = false;
}

}  // namespace qf
