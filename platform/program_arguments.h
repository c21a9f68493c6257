#pragma once
// The program's command line as the rest of the program takes it.

#include <string>
#include <string_view>
#include <vector>

namespace qf {

// The arguments after the program's name: on POSIX systems the bytes given; on Windows
// the wide command line turned into UTF-8, so no character outside the ANSI code page
// arrives as "?".
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Whether the shell has expanded "*" and "?" in the arguments before the program sees
// them: POSIX shells do; cmd does not, so on Windows the program expands them itself.
bool ShellExpandsWildcards();

// Whether 'argument' asks for the help in the system's own way: "/?" on Windows; never
// on POSIX systems, where "/?" is a path.
bool IsSystemHelpRequest(std::string_view argument);

// A hint for a folder argument that no path on this system can be: on Windows a name
// never holds '"', and one there is what cmd makes of a folder written with a "\"
// before its closing quote ("C:\dir\" keeps the quote and swallows the rest of the
// line). "" when there is nothing to say.
std::string QuotingHint(std::string_view argument);

// Whether a line of a list of paths may end in CR before its LF: on Windows, where
// such lists are written with CR LF and no name ends in CR.
bool LinesMayEndInCr();

}  // namespace qf
