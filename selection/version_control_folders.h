#pragma once
// The folders in which version-control systems keep their own records. Gathering skips
// them unless asked not to: a run over a working copy edits the working files, never
// the history, references and object stores beside them.

#include <array>
#include <string_view>

namespace qf {

// Each a folder name as the system creates it, compared byte for byte.
inline constexpr std::array<std::string_view, 6> kVersionControlFolders = {
    ".git",    // objects, references and HEAD: a changed byte there corrupts the repository
    ".hg",     // the store and dirstate, whose entries hold sizes and hashes
    ".svn",    // the working copy's database and its pristine copies of every file
    ".bzr",    // the branch and repository records
    "_darcs",  // the patches and the pristine tree
    "CVS",     // Root, Repository and Entries, read by every later command
};

// Whether 'name' (one folder name, no "/") is one of kVersionControlFolders.
constexpr bool IsVersionControlFolder(std::string_view name) {
    for (const std::string_view folder : kVersionControlFolders)
        if (name == folder) return true;
    return false;
}

}  // namespace qf
