#pragma once
// The outcome of one criterion on one file.

#include <cstddef>
#include <string_view>
#include <vector>

namespace qf {

enum class FileEditStatus : unsigned {
    Unchanged = 0,  // not rewritten: nothing to change, an empty file for a line
                    // addition, a binary file, or a failure shown in the file-access message
    Updated = 1,    // rewritten; the only outcome that counts as a change
    NotFound = 2,   // Replace only: the file does not exist
    ReadOnly = 3,   // Replace only: opening the file for writing was refused
    Failed = 4,     // shown in the file-access message, and the file may not be as it
                    // was: a rewrite whose rollback failed (the next start restores it),
                    // or a link that leads out of the chosen folder (left alone)
};

// "Unchanged", "Updated", "Not found", "Read only", "Failed"; "" for any other code.
std::string_view StatusText(unsigned code);
inline std::string_view StatusText(FileEditStatus status) {
    return StatusText(static_cast<unsigned>(status));
}

// The outcome a report shows for file 'file' of a run over 'files' files, from the
// run's codes laid out criterion by criterion (code j * files + file belongs to
// criterion j): Failed when any criterion failed so, otherwise Updated when any
// criterion changed the file, otherwise the first outcome that is not Unchanged (the
// file was missing or refused), otherwise Unchanged.
FileEditStatus ReportStatus(const std::vector<unsigned>& statuses, std::size_t file,
                            std::size_t files);

}  // namespace qf
