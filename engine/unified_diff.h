#pragma once
// A unified diff of a file's former and new content, for the batch tool's dry run and
// the window's preview.

#include <span>
#include <string>
#include <string_view>

namespace qf {

// The name a diff gives 'path': the rest of it after the shortest of 'bases' (folders
// ending in "/") that begins it, so that files gathered from nested folders are all
// named from the outermost one; the path as it stands when no base begins it.
std::string_view DiffName(std::string_view path, std::span<const std::string> bases);

// The path a diff header names for 'path': without a leading "/" (as git writes an
// absolute path, so that stripping the prefix never leaves a path that patch refuses
// as absolute), without "./" parts and with every doubled "/" written once, so that
// "./x", ".//x" and "x" are all "x", which git apply and patch -p1 both accept.
std::string DiffPath(std::string_view path);

// Appends to 'out' the diff that turns 'former' into 'fresh', with three lines of
// context, headed "--- a/path" and "+++ b/path"; nothing when they are equal. A name
// holding a double quote, a backslash, a control character or a byte above 0x7F is
// written in double quotes with C escapes, and one holding a space is followed by a
// tab, as git writes them, so that git apply and patch -p1 read the name back. Lines keep
// their exact bytes, CR included; a last line without a line end is followed by
// "\ No newline at end of file". The changed lines are found line by line with a
// bounded look-ahead, so the diff is always correct and stays linear on large files,
// though not always the shortest one.
void AppendUnifiedDiff(std::string_view path, std::string_view former, std::string_view fresh,
                       std::string& out);

// The same for a file's content as the edits see it: UTF-16 text with its byte-order
// mark is shown decoded into the system's character set, its diff headed by a line that
// says so (such a diff shows the change; it does not apply to the file's bytes).
void AppendFileDiff(std::string_view path, std::string_view former, std::string_view fresh,
                    std::string& out);

// How the diff of a UTF-16 file (AppendFileDiff) begins, and whether 'diff' is one:
// its lines are shown decoded, so no tool can apply it to the file's bytes.
inline constexpr std::string_view kDecodedDiffStart = "The file below is UTF-16";
bool IsDecodedFileDiff(std::string_view diff);

}  // namespace qf
