#pragma once
// Generating file trees for the benchmarks, and measuring what a run costs.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qf::bench {

// What a generated tree holds, its root not counted.
struct CTreeCounts {
    std::size_t nFolders = 0;
    std::size_t nFiles = 0;
    std::size_t Entries() const { return nFolders + nFiles; }
};

// Gives a generated file's name or content from its number in the whole tree (from 0).
using FileTextFn = std::function<std::string(std::size_t fileNumber)>;

// Builds a tree in 'root' (an existing folder): 'levels' levels of folders below it,
// every folder above the last level holding 'foldersPerLevel' subfolders "d0", "d1",
// ..., and every folder, root included, 'filesPerFolder' files named by nameFn with
// the bytes of contentFn. Nothing when a folder or file cannot be made.
std::optional<CTreeCounts> MakeTree(const std::string& root, int levels, int foldersPerLevel,
                                    int filesPerFolder, const FileTextFn& nameFn,
                                    const FileTextFn& contentFn);

// A new empty folder in $TMPDIR (default /tmp) whose name starts with 'prefix'; its
// path ends in "/". Empty when it cannot be made.
std::string MakeTempFolder(std::string_view prefix);

// Removes a folder and everything in it; links are removed, never followed.
bool RemoveTree(const std::string& path);

// The highest resident set size this process has had so far, in bytes; 0 when unknown.
std::size_t PeakRssBytes();

}  // namespace qf::bench
