#pragma once
// The outcome of one criterion on one file.

#include <cstddef>
#include <string>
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
    SameFile = 5,   // not edited under this entry: the list names its file (the same
                    // device and inode) under another entry too, and the file is
                    // edited once, under that one's path. Neither a change nor a failure
};

// "Unchanged", "Updated", "Not found", "Read only", "Failed", "Same file"; "" for any
// other code. A report says "Same file as PATH" (SameFileText) where it knows the path.
std::string_view StatusText(unsigned code);
inline std::string_view StatusText(FileEditStatus status) {
    return StatusText(static_cast<unsigned>(status));
}

// "Same file as PATH": the report's outcome of an entry whose file was edited under
// the path 'primary'.
std::string SameFileText(std::string_view primary);

// The outcome a report shows for file 'file' of a run over 'files' files, from the
// run's codes laid out criterion by criterion (code j * files + file belongs to
// criterion j): Failed when any criterion failed so, otherwise Updated when any
// criterion changed the file, otherwise the first outcome that is not Unchanged (the
// file was missing or refused, or is the same file as another entry's), otherwise
// Unchanged.
FileEditStatus ReportStatus(const std::vector<unsigned>& statuses, std::size_t file,
                            std::size_t files);

// A report's totals, outcome by outcome in the order of the codes with Updated first,
// those of no file left out: "20007 Updated, 4 Unchanged, 3 Read only". 'rows' holds
// the number of rows of each code, from 0; "" when every number is 0.
std::string OutcomeTotalsText(const std::vector<std::size_t>& rows);

}  // namespace qf
