/*
 * Classifies path text and finds absolute, real and per-user folders. Paths go to Windows through
 * LongPath, and its wide answers come back through Narrow, ProgramPath or FinalPath; folder
 * results use '/' as separator, though both kinds are accepted in the text checks. The functions
 * that look up a path return an empty string when they find none, and EnsureFolder returns false.
 * IsAbsolutePath and RootLength judge the text alone and never touch the disk.
 */
#include "platform/paths.h"

#include "platform/win32/wide_path.h"

#include <cerrno>
#include <cwchar>
#include <iterator>

namespace qf {

namespace {
bool IsSeparator(char c) { return c == '/' || c == '\\'; }
}  // namespace

// "C:/x" and "//server" count as absolute. "C:x" and "/x" do not, since they still depend on a
// current folder or drive.
bool IsAbsolutePath(std::string_view path) {
    if (path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
        path[1] == ':' && IsSeparator(path[2]))
        return true;
    return path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]);
}

std::size_t RootLength(std::string_view path) {
    if (!IsAbsolutePath(path)) return 0;
    if (path[1] == ':') return 3;
    // "//server/share/": up to and with the separator after the share's name.
    std::size_t at = 2;
    // For "//server/share/dir" the first pass stops at 8 and steps to 9, the second stops at 14
    // and steps to 15, the length of "//server/share/". Without a separator after the share the
    // whole text is the root.
    for (int names = 0; names < 2 && at < path.size(); ++names) {
        while (at < path.size() && !IsSeparator(path[at])) ++at;
        if (at < path.size()) ++at;
    }
    return at;
}

std::vector<std::string> FolderRoots() {
    std::vector<std::string> roots;
    wchar_t drives[512];
    const DWORD length = GetLogicalDriveStringsW(static_cast<DWORD>(std::size(drives)), drives);
    // A length at or over the buffer's size is the size needed, with no usable list in the buffer,
    // so no roots are returned.
    if (length == 0 || length >= std::size(drives)) return roots;
    // "C:\", "D:\", ... each ended by a zero.
    for (const wchar_t* drive = drives; *drive; drive += wcslen(drive) + 1) {
        std::string root = Narrow(drive);
        for (char& c : root)
            if (c == '\\') c = '/';
        if (!root.empty() && root.back() != '/') root += '/';
        roots.push_back(std::move(root));
    }
    return roots;
}

std::string AbsoluteFolder(std::string_view dir) {
    // An empty text is the root of the current drive, as "/" is on Linux.
    std::string folder = ProgramPath(LongPath(dir.empty() ? std::string_view("/") : dir));
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// Returns the path as given, without resolving it. A link counts as existing even if its target is
// gone, whereas RealPath has to open the target.
std::string ExistingPath(const std::string& path) {
    if (path.empty()) return {};
    return GetFileAttributesW(LongPath(path).c_str()) != INVALID_FILE_ATTRIBUTES ? path : std::string{};
}

std::string RealPath(const std::string& path) {
    if (path.empty()) return {};
    // Opening without FILE_FLAG_OPEN_REPARSE_POINT follows links, so the handle names the final
    // target; the backup flag lets folders open too.
    CHandle file(CreateFileW(LongPath(path).c_str(), 0,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.Valid()) return {};
    return FinalPath(file.get());
}

std::string OwnProgramPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        // A path that does not fit is cut and reported with the buffer's full size, so only a
        // smaller length is complete. The buffer otherwise doubles: 260, 520, 1040 and so on.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES ? ProgramPath(path) : std::string();
}

namespace {
// The program's folder under the folder an environment variable names.
std::string UserFolder(const wchar_t* variable) {
    std::wstring base(MAX_PATH, L'\0');
    DWORD length = GetEnvironmentVariableW(variable, base.data(), static_cast<DWORD>(base.size()));
    // When the buffer is too small, the length returned includes the closing zero: 300 means a
    // value of 299 characters, and the second call then returns 299. The check after it catches an
    // unset variable, or one that grew between the calls.
    if (length >= base.size()) {
        base.resize(length);
        length = GetEnvironmentVariableW(variable, base.data(), static_cast<DWORD>(base.size()));
    }
    if (length == 0 || length >= base.size()) return {};
    base.resize(length);
    return JoinPath(ProgramPath(base), "quillforge/");
}
}  // namespace

// Settings roam with the user; the journal stays on this machine.
std::string ConfigFolder() { return UserFolder(L"APPDATA"); }
std::string StateFolder() { return UserFolder(L"LOCALAPPDATA"); }

// Creates missing parents first by calling itself, so the outermost folder is made first. A file
// already at the path fails with ENOTDIR.
bool EnsureFolder(const std::string& path) {
    if (path.empty()) return false;
    const std::wstring wide = LongPath(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return true;
        errno = ENOTDIR;
        return false;
    }
    // The trailing '/' is dropped so that "C:/a/b/" yields the folder above b, not b itself.
    std::string parent = ParentFolder(path.back() == '/' ? path.substr(0, path.size() - 1) : path);
    // The recursion ends at a parent that is empty, equal to the path or a bare drive such as
    // "C:", none of which can be created.
    if (!parent.empty() && parent != path && parent.back() != ':' && !EnsureFolder(parent)) return false;
    // Another process may create the name after the check above, so ERROR_ALREADY_EXISTS counts as
    // success.
    return CreateDirectoryW(wide.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS || Failed();
}

bool BackslashSeparates() { return true; }

std::string_view NoStateFolderReason() { return "LOCALAPPDATA is not set"; }

}  // namespace qf
