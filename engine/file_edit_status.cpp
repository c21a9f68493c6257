#include "engine/file_edit_status.h"

#include <iterator>

namespace qf {

std::string_view StatusText(unsigned code) {
    static constexpr std::string_view kTexts[] = {"Unchanged", "Updated", "Not found",
                                                  "Read only"};
    return code < std::size(kTexts) ? kTexts[code] : std::string_view{};
}

FileEditStatus ReportStatus(const std::vector<unsigned>& statuses, std::size_t file,
                            std::size_t files) {
    unsigned shown = static_cast<unsigned>(FileEditStatus::Unchanged);
    for (std::size_t at = file; at < statuses.size(); at += files) {
        if (statuses[at] == static_cast<unsigned>(FileEditStatus::Updated))
            return FileEditStatus::Updated;
        if (shown == static_cast<unsigned>(FileEditStatus::Unchanged)) shown = statuses[at];
    }
    return static_cast<FileEditStatus>(shown);
}

}  // namespace qf
