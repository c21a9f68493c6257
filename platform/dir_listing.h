#pragma once
// Listing one folder's entries whose names match a pattern.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qf {

struct CDirEntry {
    std::string_view folder;  // absolute, normalised, ending in "/"
    std::string_view name;
    bool bFolder = false;     // a folder, or a link to one
    int nFolderFd = -1;       // the listed folder, open only while the visitor runs

    std::string FullPath() const {
        std::string path(folder);
        path += name;
        return path;
    }
    // Device and inode of the entry (links followed); false when it cannot be reached.
    // Costs one lookup of the name within the open folder.
    bool Identity(std::uint64_t& device, std::uint64_t& inode) const;
};

// Whether a name matches a pattern (the selection layer's wildcard rules).
using NameMatcher = bool (*)(std::string_view name, std::string_view pattern);
// Called for every matching entry; returns false to stop the listing.
using EntryVisitor = std::function<bool(const CDirEntry&)>;

// Lists the entries of 'folder' (relative paths are taken from the current folder)
// whose names match 'pattern', "." and ".." included, in the order the file system
// reports them. A pattern that holds "/" lists inside the subfolder it names: "sub/*.txt"
// lists the matches of "*.txt" in folder + "sub/". Returns false when the folder
// cannot be read (it then lists nothing) or the visitor stopped the listing.
bool ListDirectory(std::string_view folder, std::string_view pattern, NameMatcher matches,
                   const EntryVisitor& visit);

// Device and inode of the folder at path (links followed); false when it cannot be
// reached.
bool FolderIdentity(const std::string& path, std::uint64_t& device, std::uint64_t& inode);

}  // namespace qf
