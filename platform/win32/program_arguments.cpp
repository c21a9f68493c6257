#include "platform/program_arguments.h"

#include "platform/win32/wide_path.h"  // windows.h, which shellapi.h needs first

#include <shellapi.h>

namespace qf {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) {
        // Without the wide line, the C library's own split is all there is.
        if (argc <= 1) return {};
        return std::vector<std::string>(argv + 1, argv + argc);
    }
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(Narrow(wide[i]));
    LocalFree(wide);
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
