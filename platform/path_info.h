#pragma once
// What stands at a path, looked at without opening it for an edit: for the checks and
// messages of the front ends and for telling paths of one file apart.
//
// Each function that can fail returns false (or an error number) with the system's
// error number, as <cerrno> names it, so that the caller can word it.

#include <cstdint>
#include <string>

#include "platform/byte_buffer.h"

namespace qf {

struct CPathInfo {
    bool bFolder = false;
    bool bRegular = false;     // a regular file
    bool bAnyRead = false;     // its mode grants read permission to someone
    bool bAnyWrite = false;    // ... write permission to someone
    bool bAnyEnter = false;    // ... search (enter) permission to someone
    std::uint64_t device = 0;  // with 'node', the same for every path of one file
    std::uint64_t node = 0;
    std::uint64_t size = 0;
};

// Looks at what 'path' names, links followed. False with 'error' set when nothing can
// be reached there.
bool LookAtPath(const std::string& path, CPathInfo& info, int& error);

// True when 'path' names a folder (links followed).
bool IsFolderPath(const std::string& path);

// 0 when the folder can be opened for listing, else the system's error number.
int TryListFolder(const std::string& path);

// Whether the system would let this process open the file for writing: 0 when it
// would, else the error number. 'locked' tells whether another program holds the
// file's exclusive lock. Nothing is written and the file is left as it was.
int TryOpenForWriting(const std::string& path, bool& locked);

// The size of the regular file at 'path', a link not followed; false when something
// else or nothing stands there.
bool RegularFileSize(const std::string& path, std::uint64_t& size);

// Whether 'path' itself is a symbolic link (a reparse point on Windows), whatever it
// leads to.
bool IsLinkPath(const std::string& path);

// The bytes this user may still write on the file system that holds 'folder'; 0 when
// the system does not tell.
std::uint64_t FreeBytes(const std::string& folder);

// Reads the file at 'path' whole into 'bytes'. False with errno set on failure.
bool ReadWholeFile(const std::string& path, CByteBuffer& bytes);

}  // namespace qf
