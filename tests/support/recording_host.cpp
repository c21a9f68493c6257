/*
 * Stands in for the host of a job and keeps a text log of the requests it receives, in order.
 * Answers come from public fields that a test fills beforehand, and the details of messages and
 * reports are kept beside the log for checking afterwards.
 */
#include "tests/support/recording_host.h"

#include <algorithm>

namespace qf::test {

void CRecordingHost::Record(std::string line) {
    // The callback runs before the line is logged, so it sees the log as it stood before this
    // request, and the state not yet changed.
    if (onRequest) onRequest(line);
    log.push_back(std::move(line));
}

std::vector<std::string> CRecordingHost::Lines(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const auto& line : log)
        if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
}

void CRecordingHost::SetStatusText(int part, const std::string& text) {
    Record("status " + std::to_string(part) + ": " + text);
}
void CRecordingHost::SetProgressPosition(int position) {
    Record("progress " + std::to_string(position));
}
void CRecordingHost::HideProgress() { Record("hide progress"); }
void CRecordingHost::ShowCancelButton(bool show) { Record(show ? "show cancel" : "hide cancel"); }
void CRecordingHost::EnableJobControls(bool enable) { Record(enable ? "enable 1" : "enable 0"); }
int CRecordingHost::FileCount() {
    Record("file count");
    return static_cast<int>(files.size());
}
std::string CRecordingHost::FileAt(int index) {
    Record("file " + std::to_string(index));
    // An index out of range throws, with the request already logged.
    return files.at(static_cast<std::size_t>(index));
}
void CRecordingHost::InsertFile(int index, const std::string& path) {
    Record("insert " + std::to_string(index) + ": " + path);
    // An index past the end appends: with 3 files, 9 becomes 3. A negative one turns into a huge
    // unsigned value and appends as well.
    const auto at = std::min(files.size(), static_cast<std::size_t>(index));
    files.insert(files.begin() + static_cast<std::ptrdiff_t>(at), path);
}
int CRecordingHost::CriterionCount() {
    Record("criterion count");
    return static_cast<int>(criteria.size());
}
unsigned CRecordingHost::CriterionData(int index) {
    Record("criterion data " + std::to_string(index));
    return criteria.at(static_cast<std::size_t>(index)).data;
}
std::string CRecordingHost::CriterionStorage(int index) {
    Record("criterion storage " + std::to_string(index));
    return criteria.at(static_cast<std::size_t>(index)).storage;
}
bool CRecordingHost::ShowFileAccessMessage(const std::string& path, const std::string& reason) {
    Record("file access message: " + path);
    // Path and reason go into two lists at the same index; the log line holds the path alone.
    fileAccessMessages.push_back(path);
    fileAccessReasons.push_back(reason);
    return bDoNotStopAnswer;
}
void CRecordingHost::ShowJobMessage(const std::string& text) { Record("job message: " + text); }
void CRecordingHost::PostReport(CJobReport report) {
    Record("post report");
    // A later report replaces the contents of an earlier one, while the log shows both.
    bReportPosted = true;
    reportFiles = std::move(report.files);
    reportStatuses = std::move(report.statuses);
    reportSameAs = std::move(report.sameAs);
    reportEdits = std::move(report.edits);
}
void CRecordingHost::EndBusyCursor() { Record("end busy cursor"); }
void CRecordingHost::EndEditing() { Record("end editing"); }

}  // namespace qf::test
