/*
 * Hands over argv unchanged; the other questions have fixed answers on POSIX.
 */
#include "platform/program_arguments.h"

namespace qf {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    // With argc 0, the range from argv + 1 to argv + argc would run backwards.
    if (argc <= 1) return {};
    return std::vector<std::string>(argv + 1, argv + argc);
}

bool ShellExpandsWildcards() { return true; }

bool IsSystemHelpRequest(std::string_view) { return false; }

std::string QuotingHint(std::string_view) { return {}; }

bool LinesMayEndInCr() { return false; }

}  // namespace qf
