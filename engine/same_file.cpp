#include "engine/same_file.h"

#include <cstdint>
#include <map>
#include <utility>

#include "platform/path_info.h"
#include "platform/paths.h"

namespace qf {

bool ReachesFileDirectly(const std::string& path) {
    if (path.empty()) return false;
    const std::string real = RealPath(path);
    if (real.empty()) return false;
    // The absolute path by name: the current folder before a relative one, doubled
    // separators, "." and ".." resolved as written. The folder form ends in "/".
    std::string absolute = AbsoluteFolder(path);
    if (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();
    return absolute == real;
}

std::size_t PrimaryPathOf(std::span<const std::string* const> paths) {
    if (paths.size() > 1)
        for (std::size_t p = 0; p < paths.size(); ++p)
            if (ReachesFileDirectly(*paths[p])) return p;
    return 0;
}

std::vector<std::size_t> PrimaryEntries(const std::vector<std::string>& files) {
    // The entries of each file, in list order, by its device and inode.
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::vector<std::size_t>> entriesOf;
    std::vector<std::size_t> primary(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        primary[i] = i;
        CPathInfo info;
        int error = 0;
        if (LookAtPath(files[i], info, error)) entriesOf[{info.device, info.node}].push_back(i);
    }
    std::vector<const std::string*> paths;
    for (const auto& [identity, entries] : entriesOf) {
        if (entries.size() < 2) continue;
        paths.clear();
        for (const std::size_t i : entries) paths.push_back(&files[i]);
        const std::size_t chosen = entries[PrimaryPathOf(paths)];
        for (const std::size_t i : entries) primary[i] = chosen;
    }
    return primary;
}

}  // namespace qf
