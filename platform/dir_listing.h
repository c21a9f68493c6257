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

// A folder left open after its listing, so that its subfolders can be opened through
// it: one lookup of a subfolder's own name instead of one for every part of its path,
// which is most of the cost of a deep tree. Closed when it goes, or by Close. Where
// the system gives no such handle it never holds one, and subfolders are opened by path.
class COpenFolder {
public:
    COpenFolder() = default;
    COpenFolder(COpenFolder&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    COpenFolder& operator=(COpenFolder&& other) noexcept;
    COpenFolder(const COpenFolder&) = delete;
    COpenFolder& operator=(const COpenFolder&) = delete;
    ~COpenFolder() { Close(); }

    bool IsOpen() const { return m_fd >= 0; }
    void Close();

private:
    friend bool ListFolderIn(std::string_view, const COpenFolder&, std::string_view,
                             std::string_view, NameMatcher, const EntryVisitor&, COpenFolder*);
    int m_fd = -1;
};

// ListDirectory of 'folder' (absolute, normalised, ending in "/") with a pattern
// without "/". When 'parent' is open, 'folder' is its subfolder 'name' and is opened
// through it. With 'keep' the folder is left open there afterwards (where the system
// allows). The entries' folder is 'folder' either way.
bool ListFolderIn(std::string_view folder, const COpenFolder& parent, std::string_view name,
                  std::string_view pattern, NameMatcher matches, const EntryVisitor& visit,
                  COpenFolder* keep);

// Device and inode of the folder at path (links followed); false when it cannot be
// reached.
bool FolderIdentity(const std::string& path, std::uint64_t& device, std::uint64_t& inode);

}  // namespace qf
