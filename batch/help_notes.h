#pragma once
// The prose that --help and the manual page both carry after the options.

#include <span>
#include <string_view>

namespace qf {

struct CHelpNote {
    std::string_view title;  // a section heading of the manual page
    std::string_view text;   // paragraphs separated by an empty line; lines of an
                             // example start with two spaces and are shown as they are
};

// The one-line summary of the synopsis lines, and the description before the options.
inline constexpr std::string_view kBatchSynopsis[] = {
    "[OPTIONS] EDIT... [--] [FILE...]",
    "[OPTIONS] EDIT... -",
    "[OPTIONS] --list [[--] FILE...]",
    "--runs [--long] | --undo [RUN] | --forget [RUN]",
};
inline constexpr std::string_view kBatchSummary = "make the same text changes in many files at once";
inline constexpr std::string_view kBatchDescription =
    "Makes the same text changes in many files at once, as the Quillforge window does: it "
    "gathers the files whose names match a file-type filter under a folder (or takes the "
    "files given), then applies every EDIT, in the order given, to every file, rewriting "
    "the files in place; or edits standard input to standard output (\"-\").";

std::span<const CHelpNote> BatchHelpNotes();

}  // namespace qf
