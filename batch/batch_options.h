#pragma once
// The command line of quillforge-batch, parsed.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content_edits.h"
#include "engine/criterion.h"

namespace qf {

inline constexpr std::string_view kBatchProgram = "quillforge-batch";

struct CBatchOptions {
    // Gathering; what is not given comes from the saved settings.
    std::optional<std::string> strTypes;
    std::optional<std::string> strFrom;
    std::optional<bool> bSubdirs;
    std::vector<std::string> excludeDirs;  // --exclude-dir, in the order given
    bool bIncludeVcs = false;              // --include-vcs
    // The file list instead of gathering: read from a list, or given as arguments.
    std::optional<std::string> strFilesFrom;
    std::vector<std::string> files;
    bool bNulSeparated = false;
    bool bList = false;

    std::vector<EditCriterion> criteria;  // in the order given
    // --edits: the criteria list file to run instead; read when the run starts.
    std::optional<std::string> strEditsFile;
    std::optional<LineBreaks> lineBreaks;  // not given: the saved setting
    // "-" as the file: standard input is edited to standard output, nothing else.
    bool bFilter = false;
    bool bDryRun = false;
    bool bReport = false;
    bool bDiff = false;
    bool bQuiet = false;
    bool bDurable = false;
    bool bNoUndo = false;
    // --color: colour in --diff always, never, or when standard output is a terminal
    // and NO_COLOR is not set.
    enum class Color { Auto, Always, Never };
    Color color = Color::Auto;

    // --runs, --undo and --forget work on the kept runs instead of editing; the run
    // they name, if any, stands where the files would.
    enum class RunAction { None, List, Undo, Forget };
    RunAction runAction = RunAction::None;
    std::string strRunId;
    bool bLong = false;  // --long: --runs shows the edits whole
};

enum class BatchAction { Run, Help, Version, UsageError };

struct CParsedArguments {
    BatchAction action = BatchAction::Run;
    CBatchOptions options;
    std::string strError;  // with UsageError: what is wrong, naming the option
};

// Parses the arguments after the program name: [OPTIONS] EDIT... [--] FILE...
// Every option takes a fixed number of values, taken as given whatever they begin
// with; short flags may be bundled ("-sq"), a short option's value may follow it
// directly ("-t*.txt") and a long option's after "=" ("--types=*.txt"). The first
// word after a complete option that does not begin with "-" (or is "-" alone) starts the
// file list, and an option after it is an error; after "--" every word is a file. Texts
// are checked as the window checks a new criterion. A value of an edit option that is
// exactly one of the options ("-n", "--dry-run") is refused as a forgotten value,
// unless it is written in the option's own argument ("--replace=-n").
CParsedArguments ParseArguments(std::span<const std::string_view> args);

// The one-line message for a usage error, ending with a pointer to --help.
std::string UsageErrorLine(std::string_view error);

}  // namespace qf
