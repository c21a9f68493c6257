#pragma once
// The files of the per-user journal folder (ledgers and kept former content): created
// exclusively, read and written at offsets, held under an advisory lock while a run
// uses them, and trusted for playing back only when no other user could have put
// them there.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qf {

class CJournalFile {
public:
    enum class Opened {
        Yes,        // open, and locked by this object
        Exists,     // CreateNew: something already has that name
        Missing,    // OpenExisting: nothing (any more) at the path
        Link,       // OpenExisting, OpenForReading: a symbolic link, not followed
        Untrusted,  // OpenExisting: not a regular file, another user's, or
                    // writable by others than its owner
        Busy,       // OpenExisting: another process holds its lock (a running edit);
                    // CreateNew: another process locked the new file before this one
        Failed,     // anything else; errno tells why
    };

    CJournalFile() = default;
    ~CJournalFile();  // closes without reporting, which gives the lock up
    CJournalFile(const CJournalFile&) = delete;
    CJournalFile& operator=(const CJournalFile&) = delete;

    // Creates a new, empty file at 'path' that only its owner may read and write,
    // never through a symbolic link and never over an existing file, and locks it.
    Opened CreateNew(const std::string& path);
    // Opens an existing file for playing back, without following a link, and locks it
    // without waiting. A file removed or renamed while it was being opened is Missing.
    Opened OpenExisting(const std::string& path);
    // Opens an existing file for reading only, without following a link and without a
    // lock. Untrusted when it is not a regular file, and, with 'ownOnly',
    // when it is another user's or others than its owner may write it.
    Opened OpenForReading(const std::string& path, bool ownOnly);
    bool IsOpen() const { return m_hFile != kNoFile; }

    // Each of these returns false on failure, with errno set.
    // Reads exactly 'size' bytes at 'offset'; a file that ends before counts as failure.
    bool ReadAt(std::uint64_t offset, void* into, std::size_t size);
    // Writes the parts one after the other from 'offset', in as few calls as it can.
    bool WriteAt(std::uint64_t offset, std::span<const std::string_view> parts);
    bool Size(std::uint64_t& size);
    // Reserves disk space up to 'length' bytes without changing the size; a file system
    // that cannot reserve counts as success, a full disk as failure.
    bool Reserve(std::uint64_t length);
    // Makes the file at least 'offset' + 'length' bytes long, with the disk space for the
    // range taken (it reads as zeros), so that a full disk or a file size limit shows
    // here and not halfway through later writes. A file system that cannot allocate
    // counts as success.
    bool Allocate(std::uint64_t offset, std::uint64_t length);
    bool CutTo(std::uint64_t length);
    // Flushes the file's data to the disk.
    bool Sync();
    void Close();

private:
    static constexpr std::intptr_t kNoFile = -1;
    std::intptr_t m_hFile = kNoFile;  // a descriptor or a handle, by platform
};

// Makes the journal folder ready: created when missing (only its owner may enter it),
// and usable only when it is a folder (not a link to one) of this user that this
// process may write. Permissions for others are taken away. Empty when it is ready,
// otherwise the reason: the system's words, "it is not a folder" or "it belongs to
// another user".
std::string PreparePrivateFolder(const std::string& folder);

// Removes the file at 'path'; false with errno set when it could not be removed.
bool RemoveFile(const std::string& path);

// Gives the file or folder at 'from' the path 'to' in the same file system, replacing
// a file there. A journal file may be renamed while it is open and locked. False with
// errno set on failure.
bool RenamePath(const std::string& from, const std::string& to);

// Creates the folder 'path' (its parent must exist) that only its owner may enter;
// false with errno set (EEXIST when something is there already).
bool CreatePrivateFolder(const std::string& path);

// Removes the empty folder at 'path'; false with errno set.
bool RemoveFolder(const std::string& path);

enum class FolderTrust {
    Own,      // a folder (not a link to one) of this user that no one else may write
    Missing,  // nothing at the path
    Foreign,  // a link, not a folder, another user's, or writable by others
    Failed,   // it cannot be looked at; errno tells why
};
// What stands at 'path', for trusting a folder of the journal before using it.
FolderTrust CheckPrivateFolder(const std::string& path);

// The running process's id, for names that no other running copy picks.
std::uint64_t CurrentProcessId();

}  // namespace qf
