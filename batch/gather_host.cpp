/*
 * Passes the gather job's texts on to the status callback, dropping those meant for another status
 * part.
 */
#include "batch/gather_host.h"

namespace qf {

void CGatherHost::ShowStatus(int part, const std::string& text) {
    if (part == kStatusFiles && m_showStatus) m_showStatus(text);
}

void CGatherHost::OnJobStarted(const CJobStart& start) {
    // Kept because a later stage text comes without its part.
    m_nStatusPart = start.nStatusPart;
    ShowStatus(start.nStatusPart, start.strStatus);
}

void CGatherHost::OnJobStage(const std::string& text) { ShowStatus(m_nStatusPart, text); }

void CGatherHost::OnJobFinished(const CJobEnd& end) {
    ShowStatus(end.nStatusPart, JobEndStatusText(end, files.size()));
}

}  // namespace qf
