/*
 * Returns the first reason a folder cannot be listed, testing its existence, kind and mode before
 * trying a listing.
 */
#include "selection/folder_check.h"

#include <cerrno>
#include <cstring>

#include "platform/path_info.h"

namespace qf {

std::string FolderProblem(const std::string& folder) {
    const std::string path = folder.empty() ? "/" : folder;
    CPathInfo info;
    int error = 0;
    if (!LookAtPath(path, info, error)) return std::strerror(error);
    if (!info.bFolder) return std::strerror(ENOTDIR);
    // Tested before the listing, which could succeed for root whatever the mode.
    if (!info.bAnyRead || !info.bAnyEnter) return std::strerror(EACCES);
    if (const int listError = TryListFolder(path)) return std::strerror(listError);
    return {};
}

}  // namespace qf
