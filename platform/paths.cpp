/*
 * Cuts and joins paths at "/" as plain text; ListedFolder builds on JoinPath and AbsoluteFolder.
 */
#include "platform/paths.h"

namespace qf {

std::string ParentFolder(std::string_view path) {
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    // Cutting "/etc" at 0 would give "", the result for a bare name.
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

std::string LastComponent(std::string_view path) {
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string JoinPath(std::string_view dir, std::string_view name) {
    std::string joined(dir);
    // An empty dir also gets the "/": "" and "a" give "/a".
    if (joined.empty() || joined.back() != '/') joined += '/';
    while (!name.empty() && name.front() == '/') name.remove_prefix(1);
    joined += name;
    return joined;
}

std::string ListedFolder(std::string_view folder, std::string_view& pattern) {
    std::string where(folder);
    const auto slash = pattern.rfind('/');
    if (slash != std::string_view::npos) {
        where = JoinPath(where.empty() ? "." : where, pattern.substr(0, slash));
        pattern.remove_prefix(slash + 1);
    }
    return AbsoluteFolder(where);
}

}  // namespace qf
