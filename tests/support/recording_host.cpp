#include "tests/support/recording_host.h"

#include <algorithm>

namespace qf::test {

void CRecordingHost::Record(std::string line) {
    if (onRequest) onRequest(line);
    log.push_back(std::move(line));
}

std::vector<std::string> CRecordingHost::Lines(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const auto& line : log)
        if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
}

std::vector<std::string> CRecordingHost::Shown(int part) const {
    const std::string prefix = std::to_string(part) + ": ";
    std::vector<std::string> texts;
    for (const auto& line : statusShown)
        if (line.rfind(prefix, 0) == 0) texts.push_back(line.substr(prefix.size()));
    return texts;
}

void CRecordingHost::SetStatus(int part, const std::string& text) {
    status.at(static_cast<std::size_t>(part)) = text;
    statusShown.push_back(std::to_string(part) + ": " + text);
}

void CRecordingHost::OnJobStarted(const CJobStart& start) {
    Record("started " + std::to_string(start.nStatusPart) + ": " + start.strStatus);
    m_nStatusPart = start.nStatusPart;
    if (start.bCancellable) bCancelShown = true;
    SetStatus(start.nStatusPart, start.strStatus);
    if (!start.strEditsStatus.empty()) SetStatus(kStatusEdits, start.strEditsStatus);
}

void CRecordingHost::OnJobStage(const std::string& text) {
    Record("stage: " + text);
    SetStatus(m_nStatusPart, text);
}

void CRecordingHost::OnProgress(std::size_t done) { Record("progress " + std::to_string(done)); }

void CRecordingHost::InsertFile(int index, const std::string& path) {
    Record("insert " + std::to_string(index) + ": " + path);
    const auto at = std::min(files.size(), static_cast<std::size_t>(index));
    files.insert(files.begin() + static_cast<std::ptrdiff_t>(at), path);
}

bool CRecordingHost::ShowFileAccessMessage(const std::string& path, const std::string& reason) {
    Record("file access message: " + path);
    fileAccessMessages.push_back(path);
    fileAccessReasons.push_back(reason);
    return bDoNotStopAnswer;
}

void CRecordingHost::OnJobFinished(const CJobEnd& end) {
    const std::string text = JobEndStatusText(end, files.size());
    Record("finished " + std::to_string(end.nStatusPart) + ": " + text);
    lastEnd = end;
    bCancelShown = false;
    bControlsEnabled = true;
    SetStatus(end.nStatusPart, text);
    if (!end.strMessage.empty()) Record("job message: " + end.strMessage);
}

void CRecordingHost::PostReport(CJobReport report) {
    Record("post report");
    bReportPosted = true;
    reportFiles = std::move(report.files);
    reportStatuses = std::move(report.statuses);
    reportSameAs = std::move(report.sameAs);
    reportEdits = std::move(report.edits);
}

}  // namespace qf::test
