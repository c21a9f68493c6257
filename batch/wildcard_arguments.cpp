/*
 * Turns file arguments with wildcards into the names of matching files. Each argument is split
 * into a folder part and a last name, and the last name is matched against the entries of that
 * folder. Results are appended in argument order, and the first argument without a match ends the
 * work.
 */
#include "batch/wildcard_arguments.h"

#include <algorithm>
#include <string_view>

#include "platform/dir_listing.h"
#include "platform/paths.h"
#include "platform/program_arguments.h"
#include "selection/filters.h"

namespace qf {
namespace {

bool IsSeparator(char c) { return c == '/' || (c == '\\' && BackslashSeparates()); }

// The matches of 'argument', or none when its last name holds no wildcard; false when
// it has one and nothing matches.
bool Expand(const std::string& argument, std::vector<std::string>& files) {
    std::size_t nameStart = argument.size();
    while (nameStart > 0 && !IsSeparator(argument[nameStart - 1])) --nameStart;
    const std::string_view pattern = std::string_view(argument).substr(nameStart);
    // Wildcards in the folder part are not expanded, and an argument without any in its last name
    // is passed on without checking that the file exists.
    if (pattern.find_first_of("*?") == std::string_view::npos) {
        files.push_back(argument);
        return true;
    }
    const std::string prefix = argument.substr(0, nameStart);  // the folder as written
    std::vector<std::string> names;
    // A bare pattern lists ".", but its results keep the empty prefix: "a.htm", not "./a.htm".
    ListDirectory(prefix.empty() ? "." : prefix, pattern, MatchesPattern, [&](const CDirEntry& entry) {
        if (!entry.bFolder) names.emplace_back(entry.name);
        return true;
    });
    if (names.empty()) return false;
    // Sorts within one argument only; a file matched by two arguments appears twice.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) files.push_back(prefix + name);
    return true;
}

}  // namespace

bool ExpandWildcardArguments(const std::vector<std::string>& given, std::vector<std::string>& files,
                             std::string& unmatched) {
    if (ShellExpandsWildcards()) {
        files = given;
        return true;
    }
    files.clear();
    for (const std::string& argument : given) {
        if (!Expand(argument, files)) {
            unmatched = argument;
            // 'files' still holds the results of the arguments before this one.
            return false;
        }
    }
    return true;
}

}  // namespace qf
