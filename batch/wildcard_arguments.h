#pragma once
// FILE arguments with wildcards, where no shell has expanded them (cmd on Windows).

#include <string>
#include <vector>

namespace qf {

// Replaces each argument whose last name holds '*' or '?' by the files of its folder
// that match it (the window's wildcard rules: letters in any case), sorted by name,
// written with the folder part as given. Folders are left out. Returns false, with
// 'unmatched' set to the argument, when one matches no file. Where the shell expands
// wildcards (POSIX systems), the arguments are taken as they are.
bool ExpandWildcardArguments(const std::vector<std::string>& given, std::vector<std::string>& files,
                             std::string& unmatched);

}  // namespace qf
