/*
 * Holds the constant table of command-line options and hands it out as one read-only view. Each
 * row ties an id to its spellings, the number of texts it takes, the kind of edit it stands for,
 * its section and its help text, so code that needs one of these can loop over the rows instead of
 * keeping a list of its own. Nothing is built at run time and nothing changes afterwards, so no
 * call has to come first and callers share the same rows.
 */
#include "batch/option_table.h"

#include <array>

namespace qf {
namespace {

// Rows fill the fields of COption in declared order, so a field inserted mid-struct shifts them
// all. They don't follow the order of OptionId (Quiet precedes Durable in the enum but comes after
// NoUndo here), so an id must be searched for, not used as an index. A shortName of 0 means none,
// while '0' is the real option -0, which has no long name. nValues must agree with valueNames:
// Replace has 2 and "TEXT WITH". Undo and Forget have 0, since the RUN that may follow them is
// optional. Only the five edits have a kind, 0 to 4; Regex and Edits, though in the same group,
// have -1.
constexpr std::array kOptionTable = {
    COption{OptionId::Types, 't', "types", 1, -1, OptionGroup::Files, "FILTER",
            "file-type filter, as typed in \"File types\", e.g. \"*.htm; *.html\" (default: "
            "the filter the window last saved, else \"*.htm; *.html\")"},
    COption{OptionId::From, 'f', "from", 1, -1, OptionGroup::Files, "FOLDER",
            "folder to search; without it, files or a list, nothing is searched and the exit "
            "status is 2 (the window's folder is never taken, only named as a hint)"},
    COption{OptionId::Subdirs, 's', "subdirs", 0, -1, OptionGroup::Files, "",
            "include subfolders (default: as the window last had it)"},
    COption{OptionId::NoSubdirs, 0, "no-subdirs", 0, -1, OptionGroup::Files, "",
            "search the folder alone"},
    COption{OptionId::ExcludeDir, 0, "exclude-dir", 1, -1, OptionGroup::Files, "GLOB",
            "skip every folder below the searched one whose name matches GLOB (as the "
            "filter matches, letters regardless of case), e.g. node_modules; may be "
            "repeated. A GLOB holding \"/\" is matched against the folder's path below the "
            "searched one instead, e.g. 12/debug or */cache"},
    COption{OptionId::IncludeVcs, 0, "include-vcs", 0, -1, OptionGroup::Files, "",
            "search the version-control folders below the searched one too (.git, .hg, "
            ".svn, .bzr, _darcs and CVS), which are skipped by default"},
    COption{OptionId::FilesFrom, 0, "files-from", 1, -1, OptionGroup::Files, "LIST",
            "edit the files listed in LIST (\"-\" for standard input), one path a line, "
            "instead of gathering"},
    COption{OptionId::Nul, '0', "", 0, -1, OptionGroup::Files, "",
            "the list of --files-from, and the output of --list, is NUL-separated "
            "instead of one path a line"},
    COption{OptionId::List, 'l', "list", 0, -1, OptionGroup::Files, "",
            "only gather: print the files, one path a line, and edit nothing"},
    COption{OptionId::Regex, 'E', "regex", 0, -1, OptionGroup::Edits, "",
            "the --replace options after it take TEXT as a pattern and WITH as its "
            "replacement, with $1, ${name}, $0 and $$ (see PATTERNS)"},
    COption{OptionId::IgnoreCase, 'i', "ignore-case", 0, -1, OptionGroup::Edits, "",
            "the --replace options after it match letters in any case (Unicode case "
            "folding)"},
    COption{OptionId::Word, 'w', "word", 0, -1, OptionGroup::Edits, "",
            "the --replace options after it match whole words only: no letter, mark, digit "
            "or _ right before or after a match"},
    COption{OptionId::NoRegex, 0, "no-regex", 0, -1, OptionGroup::Edits, "",
            "the --replace options after it take TEXT and WITH as plain texts again"},
    COption{OptionId::MatchCase, 0, "match-case", 0, -1, OptionGroup::Edits, "",
            "the --replace options after it match case again (the default)"},
    COption{OptionId::NoWord, 0, "no-word", 0, -1, OptionGroup::Edits, "",
            "the --replace options after it match anywhere again"},
    COption{OptionId::Replace, 0, "replace", 2, 0, OptionGroup::Edits, "TEXT WITH",
            "replace every TEXT with WITH (an empty WITH deletes TEXT), under the match "
            "options given before it"},
    COption{OptionId::LineStart, 0, "line-start", 1, 1, OptionGroup::Edits, "TEXT",
            "add TEXT to the start of every line"},
    COption{OptionId::LineEnd, 0, "line-end", 1, 2, OptionGroup::Edits, "TEXT",
            "add TEXT to the end of every line"},
    COption{OptionId::FileStart, 0, "file-start", 1, 3, OptionGroup::Edits, "TEXT",
            "add TEXT and a line break to the start of every file (an empty file gets "
            "TEXT and the line break)"},
    COption{OptionId::FileEnd, 0, "file-end", 1, 4, OptionGroup::Edits, "TEXT",
            "add TEXT to the end of every file: after its last line break and followed by "
            "that same line break (a file without a final line break gets one before TEXT, "
            "an empty file TEXT alone); with --line-breaks crlf, a CR LF and then TEXT"},
    COption{OptionId::Edits, 0, "edits", 1, -1, OptionGroup::Edits, "FILE",
            "run the criteria list in FILE (\"-\" for standard input; a pipe or /dev/stdin "
            "also do), in its order, in place of the edit options above (a list saved by "
            "the window's Criteria menu, or written by hand: see CRITERIA LISTS)"},
    COption{OptionId::LineBreaks, 0, "line-breaks", 1, -1, OptionGroup::How, "file|crlf",
            "file: every line keeps its own line end, and a line break in a text stands for "
            "the file's first one (LF in a file without any); crlf: the additions end every "
            "line they write in CR LF (default: as the window's \"Keep Each File's Line "
            "Breaks\" was last saved, else file)",
            "file crlf"},
    COption{OptionId::DryRun, 'n', "dry-run", 0, -1, OptionGroup::How, "",
            "change nothing: the summary says how many changes would be made, and --report "
            "and --diff show each file's outcome and changes"},
    COption{OptionId::Report, 0, "report", 0, -1, OptionGroup::How, "",
            "one line per file: its outcome, a tab, its path"},
    COption{OptionId::Diff, 0, "diff", 0, -1, OptionGroup::How, "",
            "with --dry-run: a unified diff of every file that would change, with paths "
            "relative to the searched folder (or as given), which git apply and patch -p1 "
            "apply from there (\"./\" and doubled \"/\" left out); a UTF-16 file is left "
            "out of it, named on standard error"},
    COption{OptionId::Color, 0, "color", 1, -1, OptionGroup::How, "WHEN",
            "colour the --diff: auto (when standard output is a terminal and NO_COLOR is "
            "not set; the default), always or never",
            "auto always never"},
    COption{OptionId::Durable, 0, "durable", 0, -1, OptionGroup::How, "",
            "flush every change to the disk before going on (slower)"},
    COption{OptionId::NoUndo, 0, "no-undo", 0, -1, OptionGroup::How, "",
            "keep nothing of this run for undo once it ends"},
    COption{OptionId::Quiet, 'q', "quiet", 0, -1, OptionGroup::How, "",
            "no progress bar (drawn only when standard error is a terminal and TERM is not "
            "dumb), no gathering texts and no dry-run note"},
    COption{OptionId::Runs, 0, "runs", 0, -1, OptionGroup::Undo, "",
            "list the runs kept for undo, newest first, one a line: the run's id, then, "
            "tab-separated, when it ran, where, its edits, how many files it changed and "
            "how many bytes are kept; edits longer than 200 bytes are cut, ending in "
            "\"...\""},
    COption{OptionId::Long, 0, "long", 0, -1, OptionGroup::Undo, "",
            "with --runs: show every run's edits whole"},
    COption{OptionId::Undo, 0, "undo", 0, -1, OptionGroup::Undo, "",
            "put back the former content of every file the newest kept run changed (or "
            "the run RUN, given after it) and still holds exactly what the run wrote; a "
            "file changed since is left as it is and named (exit status 1)"},
    COption{OptionId::Forget, 0, "forget", 0, -1, OptionGroup::Undo, "",
            "remove every kept run (or the run RUN, given after it) and the former content "
            "it keeps"},
    COption{OptionId::Help, 'h', "help", 0, -1, OptionGroup::How, "", "show this text"},
    COption{OptionId::Version, 0, "version", 0, -1, OptionGroup::How, "", "show the version"},
};

}  // namespace

// The array converts to a span, a pointer and a length, so no row is copied and the length follows
// the table when a row is added. The view stays valid for the whole run, because the array has
// static storage and its texts are string literals; a caller may keep it, or a string_view taken
// from a row. Being constexpr, the table is ready even for the constructor of a global. Rows of
// one section need not be adjacent: Help and Version belong to How but stand after the Undo rows,
// so code that wants one section must filter by group.
std::span<const COption> BatchOptions() { return kOptionTable; }

}  // namespace qf
