/*
 * Puts outcome codes into words and sums them up, for one file over several passes and for a whole
 * report, with each code serving as the index of its text.
 */
#include "engine/file_edit_status.h"

#include <iterator>

namespace qf {

std::string_view StatusText(unsigned code) {
    static constexpr std::string_view kTexts[] = {"Unchanged", "Updated", "Not found",
                                                  "Read only", "Failed", "Same file"};
    return code < std::size(kTexts) ? kTexts[code] : std::string_view{};
}

std::string SameFileText(std::string_view primary) {
    std::string text = "Same file as ";
    text += primary;
    return text;
}

FileEditStatus ReportStatus(const std::vector<unsigned>& statuses, std::size_t file,
                            std::size_t files) {
    unsigned shown = static_cast<unsigned>(FileEditStatus::Unchanged);
    bool updated = false;
    // Starts at the file's own index and steps by 'files', which must not be 0: with 3 files, file
    // 1 is read at 1, 4, 7.
    for (std::size_t at = file; at < statuses.size(); at += files) {
        if (statuses[at] == static_cast<unsigned>(FileEditStatus::Failed))
            return FileEditStatus::Failed;
        if (statuses[at] == static_cast<unsigned>(FileEditStatus::Updated)) updated = true;
        // Keeps the first outcome other than Unchanged, which a later Failed or Updated still
        // overrides.
        if (shown == static_cast<unsigned>(FileEditStatus::Unchanged)) shown = statuses[at];
    }
    return updated ? FileEditStatus::Updated : static_cast<FileEditStatus>(shown);
}

std::string OutcomeTotalsText(const std::vector<std::size_t>& rows) {
    // Updated comes before Unchanged: rows {2, 3, 0, 0, 1} give "3 Updated, 2 Unchanged, 1
    // Failed".
    constexpr unsigned kOrder[] = {1, 0, 2, 3, 4, 5};
    std::string text;
    for (const unsigned code : kOrder) {
        if (code >= rows.size() || rows[code] == 0) continue;
        if (!text.empty()) text += ", ";
        text += std::to_string(rows[code]);
        text += ' ';
        text += StatusText(code);
    }
    return text;
}

}  // namespace qf
