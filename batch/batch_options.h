#pragma once
// The command line of quillforge-batch, parsed.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/criterion.h"

namespace qf {

inline constexpr std::string_view kBatchProgram = "quillforge-batch";

struct CBatchOptions {
    // Gathering; what is not given comes from the saved settings.
    std::optional<std::string> strTypes;
    std::optional<std::string> strFrom;
    std::optional<bool> bSubdirs;
    // The file list instead of gathering.
    std::optional<std::string> strFilesFrom;
    bool bNulSeparated = false;
    bool bList = false;

    std::vector<EditCriterion> criteria;  // in the order given
    bool bDryRun = false;
    bool bReport = false;
    bool bDiff = false;
    bool bQuiet = false;
    bool bDurable = false;
};

enum class BatchAction { Run, Help, Version, UsageError };

struct CParsedArguments {
    BatchAction action = BatchAction::Run;
    CBatchOptions options;
    std::string strError;  // with UsageError: what is wrong, naming the option
};

// Parses the arguments after the program name. Option values are taken as given,
// whatever they begin with; short flags may be bundled ("-sq"), a short option's value
// may follow it directly ("-t*.txt") and a long option's after "=" ("--types=*.txt").
// Texts are checked as the window checks a new criterion.
CParsedArguments ParseArguments(std::span<const std::string_view> args);

// The one-line message for a usage error, ending with a pointer to --help.
std::string UsageErrorLine(std::string_view error);

}  // namespace qf
