#include "batch/gather_host.h"

namespace qf {

void CGatherHost::SetStatusText(int part, const std::string& text) {
    // Part 1 holds the edit summary, which the batch tool prints once, at the end.
    if (part == kStatusFiles && m_showStatus) m_showStatus(text);
}

}  // namespace qf
