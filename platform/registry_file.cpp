#include "platform/registry_file.h"

#include <cerrno>

#include "platform/hive_file_steps.h"
#include "platform/paths.h"

namespace qf {

// "<path>.damaged" for n = 1, "<path>.damaged.n" after it.
std::string AsideName(const std::string& path, int n) {
    std::string aside = path + ".damaged";
    if (n > 1) aside += '.' + std::to_string(n);
    return aside;
}

std::string KeepDamagedCopy(const std::string& path, std::string_view text, int& error) {
    if (!FolderWritable(ParentFolder(path))) {
        error = EACCES;
        return {};
    }
    for (int n = 1; n <= kMostAsideNames; ++n) {
        const std::string aside = AsideName(path, n);
        std::string found;
        bool writable = false;
        const HiveFileRead existing = ReadHiveFile(aside, found, writable);
        if (existing == HiveFileRead::Read && found == text) return aside;
        if (existing != HiveFileRead::Missing) continue;
        // Created only where no file stands, so an older copy is never replaced.
        if (CreateHiveCopy(aside, text)) return aside;
        if (errno != EEXIST) break;
    }
    error = errno;
    return {};
}

}  // namespace qf
