#pragma once
// The colours of a diff on a terminal: file headers bold, hunk headers cyan, removed
// lines red and added lines green, as version-control tools show them.

#include <string>
#include <string_view>

namespace qf {

// 'diff' (whole files' diffs, as AppendUnifiedDiff writes them) with each line
// coloured by what it is. Lines keep their bytes; the colour codes end before each LF.
std::string ColoredDiff(std::string_view diff);

}  // namespace qf
