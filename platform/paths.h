#pragma once
// Path helpers. Paths are byte strings with "/" as the separator; a folder path built
// here ends in "/".

#include <string>
#include <string_view>
#include <vector>

namespace qf {

// The folder part of a path, without its trailing "/" ("/" for a name in the root,
// "" for a bare name).
std::string ParentFolder(std::string_view path);
// The part after the last "/".
std::string LastComponent(std::string_view path);
// dir and name joined by exactly one "/".
std::string JoinPath(std::string_view dir, std::string_view name);
// The absolute form of a folder path, ending in "/": a relative path is taken from
// the current folder, doubled separators count once, "." and ".." are resolved by
// name. An empty text is the root.
std::string AbsoluteFolder(std::string_view dir);
// The folder a listing of 'folder' with 'pattern' reads, absolute: 'folder' itself, or
// for a pattern that holds "/" ("sub/*.txt") the subfolder it names, with 'pattern'
// cut to the part after its last "/".
std::string ListedFolder(std::string_view folder, std::string_view& pattern);
// Whether "\" separates names as "/" does: on Windows; on Linux it is a character of a
// name.
bool BackslashSeparates();
// Whether 'path' is absolute: "/..." on Linux; "C:/...", "C:\..." or a UNC name
// ("//server/share/...") on Windows.
bool IsAbsolutePath(std::string_view path);
// The length of the root that begins an absolute path: 1 for "/" on Linux; 3 for
// "C:/" and the length of "//server/share/" on Windows; 0 for a path that is not
// absolute.
std::size_t RootLength(std::string_view path);
// The roots of the folder tree, each ending in "/": "/" on Linux; every drive on
// Windows ("C:/", "D:/", ...), in the order the system gives them. Empty when the
// system cannot tell them.
std::vector<std::string> FolderRoots();
// The path as given when something exists there, otherwise the empty text.
std::string ExistingPath(const std::string& path);
// The absolute path of what 'path' names, with every link, "." and ".." resolved;
// empty when it does not exist or cannot be resolved.
std::string RealPath(const std::string& path);

// The absolute path of the running program's executable; empty when it cannot be
// found or is no longer there (replaced or deleted while running).
std::string OwnProgramPath();

// The per-user folders, each ending in "/quillforge/": on Linux $XDG_CONFIG_HOME
// (default ~/.config) and $XDG_STATE_HOME (default ~/.local/state), empty when neither
// the variable nor HOME is set; on Windows %APPDATA% and %LOCALAPPDATA%, empty when
// the variable is not set.
std::string ConfigFolder();
std::string StateFolder();
// Why StateFolder() is empty, in the system's terms: "neither XDG_STATE_HOME nor HOME is
// set", or on Windows "LOCALAPPDATA is not set".
std::string_view NoStateFolderReason();
// Creates the folder and every missing folder above it (mode 0700 for new ones).
// False when it cannot, with errno set (ENOTDIR when a file stands in the way).
bool EnsureFolder(const std::string& path);

}  // namespace qf
