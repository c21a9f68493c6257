/*
 * Tells why a folder cannot be searched, in the system's words, or returns an empty string when it
 * can be opened.
 */
#include "batch/folder_check.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace qf {

std::string FolderProblem(const std::string& folder) {
    const std::string path = folder.empty() ? "/" : folder;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return std::strerror(ENOTDIR);
    constexpr mode_t kRead = S_IRUSR | S_IRGRP | S_IROTH;
    constexpr mode_t kEnter = S_IXUSR | S_IXGRP | S_IXOTH;
    // The mode is tested too, since a privileged process could open the folder regardless.
    if ((st.st_mode & kRead) == 0 || (st.st_mode & kEnter) == 0) return std::strerror(EACCES);
    DIR* dir = opendir(path.c_str());
    if (!dir) return std::strerror(errno);
    closedir(dir);
    return {};
}

}  // namespace qf
