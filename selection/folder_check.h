#pragma once
// Whether the folder asked for can be searched at all, before anything is gathered:
// the batch tool and the window ask it alike.

#include <string>

namespace qf {

// Empty when 'folder' (empty: the root) is a folder that can be listed; otherwise the
// reason, in the system's words: "No such file or directory", "Not a directory",
// "Permission denied". A folder whose mode lets nobody read or enter it counts as
// unreadable even for a process that could override that (root), as a file that
// nobody may write counts as read-only.
std::string FolderProblem(const std::string& folder);

}  // namespace qf
