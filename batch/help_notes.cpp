/*
 * Holds the long help sections as constant data, a table of titles and texts handed out as a view.
 * Wording that depends on the system sits in macros, because string literals side by side are
 * joined by the compiler while variables are not. The code that prints the notes splits each text
 * at LF: an empty line separates paragraphs, and two leading spaces mark an example line that is
 * not wrapped. Spaces and line breaks in the literals are therefore layout, and a change to them
 * changes the output.
 */
#include "batch/help_notes.h"

#include <array>

namespace qf {
namespace {

// The parts that speak of the system: its shell's quoting, its folders, its signals.
#ifdef _WIN32
#define TEXTS_AS_GIVEN                                                                       \
    "Texts are taken as given, as UTF-8 inside (the command line is read as Unicode, so "    \
    "no character is lost); a text that is not ASCII matches UTF-8 text, and text in "        \
    "UTF-16 files through their byte-order mark. In cmd, a text with spaces goes in double " \
    "quotes, and a quote inside it is written \\\"; a CR LF or a tab is written in a "      \
    "criteria list (see CRITERIA LISTS). "
// Stands right after the quoted name "UndoMegabytes" in the UNDO note, so it brings its own
// leading space and ends without one; the literal after it starts with a space. The doubled
// backslashes are C++ escapes: one reaches the help text, and Roff turns that one into \e for the
// manual page.
#define SETTINGS_PLACE " (under the registry key HKEY_CURRENT_USER\\Software\\Tidewright\\Quillforge)"
// Completes the sentence that begins "its journal ... moves to", so the full stop belongs here and
// the next literal supplies the space. The path has no space in it, and as wrapping cuts only at
// spaces it stays on one line.
#define RUNS_FOLDER "%LOCALAPPDATA%\\quillforge\\runs\\."
// Opens a new paragraph of the UNDO note, after a literal that ends in two line breaks, and must
// end in a space because "A second" follows directly. The 130 given for Ctrl-C is 128 + 2, the
// number of SIGINT.
#define STOPPING                                                                             \
    "A run is kept however it ends. Ctrl-C, Ctrl-Break, closing the console and a reader "   \
    "of the output that goes away stop it cleanly: the files begun are finished, the run "   \
    "is kept, \"Stopped after N of M files\" says what was done, and the exit status is "    \
    "128 + the number of the signal the C library names for it (130 for Ctrl-C). "
// Each command is one line of output: it starts with two spaces and ends in \n, except the last,
// after which the printing code adds the break. Where a command spans two literals, as after
// "--diff ", the first has no \n, only the space between the arguments. The quotes are double ones
// because cmd does not treat a single quote as quoting, and it leaves "$2 at $1" alone.
#define EXAMPLES                                                                             \
    "  quillforge-batch -f C:\\site -s -t \"*.htm; *.html\" --replace 2023 2024\n"          \
    "  quillforge-batch -f src -s -t \"*.c,*.h\" -n --diff "                                  \
    "--file-start \"/* Licensed */\"\n"                                                       \
    "  quillforge-batch --replace colour color -- *.txt\n"                                   \
    "  quillforge-batch -f src -s -t \"*.txt\" -E --replace \"colou?r\" color "               \
    "-i -w --replace todo DONE\n"                                                            \
    "  quillforge-batch -f . -t \"*.md\" -E --replace \"(\\w+)@(\\w+)\\.com\" \"$2 at $1\"\n"    \
    "  dir /b /s *.txt | quillforge-batch --files-from - --line-end ;"
#else
// The backslashes are doubled so that the reader sees $'a\r\nb', which bash turns into the four
// bytes a, CR, LF, b. Single ones would put a real line break into the note, and the printing code
// would split the sentence there. The closing space separates it from "Case matters", the next
// literal in the table.
#define TEXTS_AS_GIVEN "Texts are taken byte for byte as given: in bash, $'a\\r\\nb' holds a CR LF. "
// The UNDO note pastes this name between two literals on every system, so it needs a definition
// here as well. Whatever it holds must be a string literal that fits between the quoted value name
// before it and the words " change that" after it.
#define SETTINGS_PLACE ""
// Written out as prose, not taken from the code that picks the folder, so a change of that place
// has to be made here too. As in the other definition, the full stop ends the sentence and no
// space follows it.
#define RUNS_FOLDER "~/.local/state/quillforge/runs/ (or under $XDG_STATE_HOME)."
// The four statuses stand in the order of the causes named at the start: Ctrl-C is SIGINT, 128 + 2
// = 130; SIGTERM 128 + 15 = 143; SIGHUP 128 + 1 = 129; and a reader that goes away is SIGPIPE, 128
// + 13 = 141. Keep both orders alike when adding a signal. The space at the end parts it from "A
// second".
#define STOPPING                                                                             \
    "A run is kept however it ends. Ctrl-C, SIGTERM, SIGHUP and a reader of the "           \
    "output that goes away stop it cleanly: the files begun are finished, the "              \
    "run is kept, \"Stopped after N of M files\" says what was done, and the "               \
    "exit status is 128 + the signal's number (130, 143, 129, 141). "
// Quoting matters here, as readers paste these lines into a shell. Single quotes keep it from
// expanding $2 and $1 as its own parameters and from ending the command at the semicolon. The
// filters are quoted so that the program gets the pattern itself, while the bare *.txt after -- is
// left for the shell to expand into file names. The printf line feeds "a b" through the filter,
// which gives "b b", and -print0 goes with -0, both using NUL as the separator.
#define EXAMPLES                                                                             \
    "  quillforge-batch -f ~/site -s -t \"*.htm; *.html\" --replace 2023 2024\n"             \
    "  quillforge-batch -f src -s -t \"*.c,*.h\" -n --diff "                                  \
    "--file-start \"/* Licensed */\"\n"                                                       \
    "  quillforge-batch --replace colour color -- *.txt\n"                                   \
    "  quillforge-batch -f src -s -t \"*.txt\" -E --replace 'colou?r' color "                 \
    "-i -w --replace todo DONE\n"                                                            \
    "  quillforge-batch -f . -t \"*.md\" -E --replace '(\\w+)@(\\w+)\\.com' '$2 at $1'\n"      \
    "  printf 'a b\\n' | quillforge-batch --replace a b -\n"                                \
    "  find . -name '*.txt' -print0 | quillforge-batch --files-from - -0 "                    \
    "--line-end ';'"
#endif


// The order here is the order of the sections in both the help text and the manual page. The
// array's type and length are deduced, so each entry must name CHelpNote, and a new note needs no
// count changed. Titles are written in capitals for the manual page, and HelpTitle lowers them for
// the help text. Some texts point to others by title, such as "see PATTERNS" and "see UNDO", so
// renaming a section means changing those too. In the sample criteria list \t is a real tab, while
// \\t in the prose shows a backslash and a t.
constexpr std::array kNotes = {
    CHelpNote{"WHERE THE FILES COME FROM",
              "Files given as arguments, or listed by --files-from, are edited in the order "
              "given, as they are. Otherwise the files are gathered from the folder of -f; "
              "without it nothing is gathered and the exit status is 2 (the folder the "
              "window last saved is named as a hint, never searched). Before gathering, "
              "standard error names the folder and the filter. The filter (-t) and the "
              "subfolder choice (-s) default to what the window last saved (the filter to "
              "\"*.htm; *.html\" and no subfolders when nothing is saved), and so does "
              "--line-breaks; the saved settings are read, never changed.\n\n"
              "A FILE that is \"-\" alone is standard input: it is edited by every edit, in "
              "order, and written to standard output, as a filter (no other file, no "
              "--report, --diff, --dry-run or --list, and nothing kept for undo); a binary "
              "input comes out unchanged.\n\n"
              "Version-control folders below the searched one (.git, .hg, .svn, .bzr, "
              "_darcs and CVS) are skipped, with everything in them, and so is a pattern "
              "of the filter that reaches into one (\".git/*\"), so that a run over a "
              "working copy never rewrites the repository's own records. --include-vcs "
              "brings them back (the window's own choice does not count here); a folder "
              "named by -f is searched whatever its name."},
    CHelpNote{"TEXTS, LINE BREAKS, BINARY FILES AND LINKS",
              TEXTS_AS_GIVEN
              "Case matters and nothing is a pattern, unless -E, -i or -w come before a "
              "--replace (see PATTERNS). A value of --replace, --line-* or "
              "--file-* that is exactly one of the options (\"-n\", \"--report\") is "
              "refused as a value left out; write it in the option's own argument "
              "(--replace=-n WITH, --line-start=-n) or in a criteria list.\n\n"
              "Line breaks: by default each file keeps its own (--line-breaks file): every "
              "line keeps its own line end and nothing else is added, a CR LF in a text "
              "stands for the file's first line break (LF in a file without any), both "
              "where it is written and where it is searched for, and a lone LF or CR is "
              "taken as it is; a text added at the end of a file that ends in a line break "
              "is followed by that line break, and an empty file gets the text alone. With "
              "--line-breaks crlf the lines that the additions write end in CR LF, the end "
              "of a file gets a CR LF and then the text, and a text is searched for and "
              "written as given. A choice the window saved (\"Keep Each File's Line "
              "Breaks\") is the default in its place.\n\n"
              "Files that hold a NUL byte are binary and never changed (\"Unchanged\"), "
              "except text that begins with a UTF-16 byte-order mark: the texts are "
              "converted to UTF-16 for it, matches count at whole characters after the "
              "mark, and the mark stays first. It is left out of --diff (which could not "
              "apply to it), with a line on standard error naming it. A UTF-8 byte-order "
              "mark stays first too.\n\n"
              "Links to folders are followed while gathering, except one back to a folder "
              "above it. A gathered link that leads nowhere or to a file outside the "
              "searched folder is skipped (\"Skipped\" in --report, counted on standard "
              "error), which does not fail the run; a file given by name is edited where "
              "its link leads. An edited file keeps its inode, so its hard links, owner and "
              "permissions stay."},
    CHelpNote{"PATTERNS",
              "-E (--regex), -i (--ignore-case) and -w (--word) apply to every --replace "
              "after them, until --no-regex, --match-case or --no-word turn them off, so "
              "one command can mix plain texts and patterns in order. The additions "
              "(--line-*, --file-*) take no options.\n\n"
              "Patterns are matched in time linear in the file, whatever the pattern, so "
              "no file can hold up a run: there are no backreferences (\\1) and no "
              "lookaround ((?=...), (?!...), (?<=...)). The syntax: . any character but a "
              "line break, [abc] [^a-z] classes, \\d \\w \\s (ASCII) and \\pL \\p{Greek} "
              "(Unicode), * + ? {n,m} and their lazy forms *? +? ??, | alternatives, "
              "(...) groups, (?P<name>...) named groups, (?:...) groups "
              "that capture nothing, \\b word edges (ASCII), \\C any single byte, "
              "(?i) (?s) flags. ^ and $ match at the start and end of every line, whether "
              "it ends in LF or CR LF; \\n (and a line break typed in the pattern) "
              "matches either line break, and . never does. In WITH, $1 or ${1} is a "
              "group's text, ${name} a named group's, $0 the whole match and $$ a dollar "
              "sign; every other byte stands for itself. A reference to a group the "
              "pattern lacks, like an invalid pattern, is refused before anything is "
              "touched (exit status 2). An empty match (^, x*) is replaced once at each "
              "place, so -E --replace '^' '> ' quotes every line.\n\n"
              "-i folds letters in Unicode (Σ, σ and ς alike; one letter to one, so ß is "
              "not SS). -w takes a match only where the characters on both sides are no "
              "letters, marks, digits or _, in Unicode (a whole-word caf is not found in "
              "café); without -E it finds TEXT as a plain text. Bytes that are not UTF-8 "
              "match only themselves or \\C, and every byte outside a match stays as it "
              "was. UTF-16 files are matched on their characters and written back in "
              "their own byte order; one that would not come back exactly (an unpaired "
              "surrogate) is left as it was and named."},
    CHelpNote{"CRITERIA LISTS",
              "--edits runs a criteria list that the window saved (Criteria menu, \"Save "
              "Criteria As...\"), or one written by hand: plain text, the first line "
              "\"quillforge-criteria 1\", then one edit a line in order, its kind (replace, "
              "line-start, line-end, file-start, file-end), a tab and its text, and for "
              "replace another tab and the replacement; the last line is \"end\". In a "
              "text, \\\\ stands for a backslash, \\t a tab, \\r CR, \\n LF and \\xHH "
              "any byte. Blank lines and lines beginning with # are skipped. A list that "
              "cannot be read is refused with its line and reason, and nothing is edited:\n"
              "  quillforge-criteria 1\n"
              "  replace\tcolour\tcolor\n"
              "  file-end\t<!-- checked -->\n"
              "  end"},
    CHelpNote{"UNDO",
              "Every run that changes a file is kept, so that it can be undone: its journal, "
              "with the former bytes of everything it changed, moves to "
              RUNS_FOLDER " --undo puts back "
              "the former content of every file that still holds exactly what the run "
              "wrote, after checking every kept former content; a file changed since is "
              "left as it is and named. The undo is kept as a run too, so it can be undone "
              "in turn. The last 20 runs are kept, within 2 GiB or a tenth of the free "
              "space, whichever is smaller; the settings values \"UndoRuns\" (0: keep none) "
              "and \"UndoMegabytes\"" SETTINGS_PLACE " change that, and --no-undo keeps nothing of one run. "
              "The newest run is the one that ended last, whatever the clock said.\n\n"
              STOPPING
              "A second "
              "Ctrl-C ends the program at once; a run killed or crashed is kept by the next "
              "start. --runs marks such runs \"stopped\" or \"interrupted\". An empty run "
              "id is refused."},
    CHelpNote{"OUTPUT",
              "Standard output carries the report lines, the diffs and, last, the summary "
              "(\"3 changes made in 2 files\"; in a dry run \"3 changes would be made in 2 "
              "files\", and \"Would update\" in --report where a real run says "
              "\"Updated\"); standard error the gathering texts, the progress bar (on a "
              "terminal whose TERM is not dumb) and one line \"quillforge-batch: PATH: "
              "reason\" for every file that could not be read or written. A report line "
              "says \"Unchanged\", \"Updated\", \"Not found\", \"Read only\", \"Failed\", "
              "\"Skipped\" or \"Same file as PATH\". A replacement equal to its text "
              "changes nothing. --diff is coloured as --color says. A write to standard "
              "output that fails is told as \"quillforge-batch: standard output: "
              "reason\". A file the list names more than once (the same path, a "
              "hard or symbolic link, a path through a linked folder) is edited once, under "
              "its first path that passes through no link (else its first); its other "
              "report lines say \"Same file as PATH\". Each file's former content goes to a journal before its "
              "new content is written, so an interrupted run loses nothing; the next start "
              "puts back any file left half written, and says so. --runs prints its lines "
              "on standard output, --undo its summary (\"Undid run RUN: N files put back\")."},
    CHelpNote{"EXIT STATUS",
              "0 when every file that could be edited was edited as asked: \"Unchanged\", "
              "\"Updated\", \"Skipped\" or the same file as another; 1 when a file was "
              "\"Not found\", \"Read only\" or \"Failed\" (it could not be read or "
              "written, is too large, or vanished), when the folder to search is missing, "
              "unreadable or not a folder, when the journal folder cannot be written, when "
              "standard output could not be written, or when --undo left a file as it was "
              "or was refused; 2 for a mistake on the command line, a criteria list of "
              "--edits that cannot be read or holds no edit, and when no folder to search "
              "was given; 128 + the signal's number for a run stopped by a signal "
              "or a reader that went away (see UNDO)."},
    CHelpNote{"EXAMPLES", EXAMPLES},
};

#undef TEXTS_AS_GIVEN
#undef RUNS_FOLDER
#undef SETTINGS_PLACE
#undef STOPPING
#undef EXAMPLES

}  // namespace

// The span refers to the constant table, which lasts as long as the program, so callers may keep
// it and the views inside it without copying. Its length comes from the array, and callers loop
// over it without a count of their own.
std::span<const CHelpNote> BatchHelpNotes() { return kNotes; }

}  // namespace qf
