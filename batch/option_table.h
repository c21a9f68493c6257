#pragma once
// Every option of quillforge-batch, once: the parser, --help, the manual page and the
// shell completion are all made from this table, so they cannot disagree.

#include <span>
#include <string_view>

namespace qf {

enum class OptionId {
    Types, From, Subdirs, NoSubdirs, ExcludeDir, IncludeVcs, FilesFrom, Nul, List,
    Regex, IgnoreCase, Word, NoRegex, MatchCase, NoWord,
    Replace, LineStart, LineEnd, FileStart, FileEnd,
    Edits,
    LineBreaks, DryRun, Report, Diff, Color, Quiet, Durable, NoUndo,
    Runs, Long, Undo, Forget,
    Help, Version,
};

// The sections of --help and of the manual page, in the order they are shown.
enum class OptionGroup { Files, Edits, How, Undo };

struct COption {
    OptionId id;
    char shortName;  // 0: none
    std::string_view longName;  // "": none
    int nValues;     // every option takes a fixed number of texts
    int nKind;       // the criterion kind of an edit; -1 for the others
    OptionGroup group;
    std::string_view valueNames;  // e.g. "TEXT WITH"; "" without values
    std::string_view help;        // one sentence or two, wrapped where shown
    std::string_view choices = {};  // the words the value may be, for completion; "": any
};

std::span<const COption> BatchOptions();

}  // namespace qf
