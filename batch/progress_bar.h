#pragma once
// The progress bar that the batch tool draws on a terminal's standard error: files
// done, total and rate, redrawn in place.

#include <chrono>
#include <cstddef>

namespace qf {

class CProgressBar {
public:
    // A bar that is not enabled draws nothing.
    explicit CProgressBar(bool enabled);
    // Draws the bar, at most ten times a second unless 'force'.
    void Show(std::size_t done, std::size_t total, bool force = false);
    // Removes the bar from the line, so that other output starts on a clean line.
    void Clear();

private:
    bool m_bEnabled;
    bool m_bShown = false;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_lastDrawn;
};

}  // namespace qf
