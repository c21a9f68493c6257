#pragma once
// Paths of one file. A list may name a file more than once: the same path again, a
// hard or a symbolic link to it, a path through a linked folder (the same device and
// inode). Such a file is edited once per run, under one of its paths, its primary
// path; every other entry is reported as the same file as that one.

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace qf {

// Whether 'path' leads to its file without passing through a symbolic link: its real
// path is its absolute path. False when it cannot be resolved.
bool ReachesFileDirectly(const std::string& path);

// Of the paths of one file (at least one), the index of the one it is edited under
// and named by in a diff: the first that reaches it directly, else the first. Only the
// first is looked at when there is one path.
std::size_t PrimaryPathOf(std::span<const std::string* const> paths);

// For every entry of 'files', the index of the entry its file is edited under: the
// entry itself for a file named once and for a path that cannot be looked up (its
// own edit says why).
std::vector<std::size_t> PrimaryEntries(const std::vector<std::string>& files);

}  // namespace qf
