#include "platform/program_arguments.h"

#include "platform/command_line.h"
#include "platform/win32/wide_path.h"

namespace qf {

// The wide command line, split here rather than by the shell library: loading that
// library loads the window library too, which a console tool has no use for (and under
// Wine it starts a desktop process that keeps the program's inherited handles open).
std::vector<std::string> ProgramArguments(int argc, char** argv) {
    const wchar_t* wide = GetCommandLineW();
    if (!wide) {
        // Without the wide line, the C library's own split is all there is.
        if (argc <= 1) return {};
        return std::vector<std::string>(argv + 1, argv + argc);
    }
    std::vector<std::string> arguments = SplitCommandLine(Narrow(wide));
    arguments.erase(arguments.begin());  // the program's name
    return arguments;
}

bool ShellExpandsWildcards() { return false; }

bool IsSystemHelpRequest(std::string_view argument) { return argument == "/?"; }

std::string QuotingHint(std::string_view argument) {
    if (argument.find('"') == std::string_view::npos) return {};
    return "holds a '\"', which no Windows name can: in cmd, a '\\' just before a closing "
           "'\"' keeps the quote in the text and joins what follows to it; write the folder "
           "without its last '\\' (\"C:\\dir\") or double it (\"C:\\dir\\\\\")";
}

bool LinesMayEndInCr() { return true; }

}  // namespace qf
