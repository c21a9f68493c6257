#pragma once
// A Windows command line split into its arguments by the C runtime's rules, so that a
// program gets the arguments cmd and other programs mean to pass it.

#include <string>
#include <string_view>
#include <vector>

namespace qf {

// The arguments of 'line', the program's name first:
//   - spaces and tabs outside quotes part the arguments;
//   - '"' starts or ends a quoted part (an argument may hold several); inside one, '""'
//     is a '"' of the argument;
//   - 2N backslashes before a '"' are N backslashes, and the quote does its work;
//     2N+1 are N backslashes and a '"' of the argument; any other backslash is itself.
// In the program's name, the first argument, quotes start and end quoted parts and a
// backslash is always itself.
std::vector<std::string> SplitCommandLine(std::string_view line);

}  // namespace qf
