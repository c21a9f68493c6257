/*
 * Builds and checks POSIX paths, finds the folders for settings and state, and creates folders at
 * need. AbsoluteFolder works on the text alone, while ExistingPath and RealPath ask the file
 * system. The lookups that return a string use an empty one for failure, so callers must test for
 * it before joining more onto the result.
 */
#include "platform/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace qf {

bool IsAbsolutePath(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::size_t RootLength(std::string_view path) { return IsAbsolutePath(path) ? 1 : 0; }

// One file system root stands for all the drives.
std::vector<std::string> FolderRoots() { return {"/"}; }

std::string AbsoluteFolder(std::string_view dir) {
    std::string full;
    if (!dir.empty() && dir.front() != '/') {
        // getcwd fails with ERANGE when the buffer is too small, so it doubles until the path
        // fits.
        std::vector<char> cwd(4096);
        while (!getcwd(cwd.data(), cwd.size()) && errno == ERANGE) cwd.resize(cwd.size() * 2);
        full = cwd.data();
        full += '/';
    }
    full += dir;

    std::vector<std::string_view> parts;
    std::string_view rest(full);
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const auto part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // At the root ".." has nothing to drop and is ignored. "/a/./b//../c" becomes "/a/c/",
            // and "/.." becomes "/". Links are not resolved, so ".." after a link removes the
            // link's name.
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string result = "/";
    for (auto part : parts) {
        result += part;
        result += '/';
    }
    return result;
}

std::string ExistingPath(const std::string& path) {
    struct stat st;
    return (!path.empty() && stat(path.c_str(), &st) == 0) ? path : std::string{};
}

std::string RealPath(const std::string& path) {
    if (path.empty()) return {};
    // Given a null buffer, realpath allocates the result, which must be freed here. It fails when
    // a component is missing.
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) return {};
    std::string result(resolved);
    std::free(resolved);
    return result;
}

namespace {
std::string UserFolder(const char* variable, const char* fallbackUnderHome) {
    const char* base = std::getenv(variable);
    // A relative value is ignored as if unset, and the folder under HOME is used instead.
    if (base && base[0] == '/') return JoinPath(base, "quillforge/");
    const char* home = std::getenv("HOME");
    if (!home || !home[0]) return {};
    return JoinPath(JoinPath(home, fallbackUnderHome), "quillforge/");
}
}  // namespace

std::string OwnProgramPath() {
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return {};
        // readlink cuts a long path without an error, so a result that fills the buffer may be
        // incomplete and is read again into a larger one.
        if (static_cast<std::size_t>(length) < buffer.size()) {
            // A program replaced while it runs reads as "<path> (deleted)".
            const std::string path(buffer.data(), static_cast<std::size_t>(length));
            return access(path.c_str(), X_OK) == 0 ? path : std::string();
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string ConfigFolder() { return UserFolder("XDG_CONFIG_HOME", ".config"); }
std::string StateFolder() { return UserFolder("XDG_STATE_HOME", ".local/state"); }

bool EnsureFolder(const std::string& path) {
    if (path.empty()) return false;
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        errno = ENOTDIR;
        return false;
    }
    std::string parent = ParentFolder(path.back() == '/' ? path.substr(0, path.size() - 1) : path);
    // Creates missing parents first, from the top down. The recursion ends at a folder that exists
    // or a path with no further parent.
    if (!parent.empty() && parent != path && !EnsureFolder(parent)) return false;
    // EEXIST covers another process creating the folder after the stat above.
    return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

bool BackslashSeparates() { return false; }

std::string_view NoStateFolderReason() { return "neither XDG_STATE_HOME nor HOME is set"; }

}  // namespace qf
