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
    for (std::size_t at = file; at < statuses.size(); at += files) {
        if (statuses[at] == static_cast<unsigned>(FileEditStatus::Failed))
            return FileEditStatus::Failed;
        if (statuses[at] == static_cast<unsigned>(FileEditStatus::Updated)) updated = true;
        if (shown == static_cast<unsigned>(FileEditStatus::Unchanged)) shown = statuses[at];
    }
    return updated ? FileEditStatus::Updated : static_cast<FileEditStatus>(shown);
}

}  // namespace qf
