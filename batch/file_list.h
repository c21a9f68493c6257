#pragma once
// The file list that --files-from hands in instead of gathering.

#include <string>
#include <vector>

namespace qf {

// Reads the paths in 'source' ("-" for standard input), one a line or, with
// 'nulSeparated', one per NUL-ended item. Paths keep their exact bytes (spaces, CR,
// bytes that are not UTF-8), except that on Windows a line's CR before its LF goes;
// a list that starts with a UTF-8 byte-order mark loses the mark, and one that starts
// with a UTF-16 mark is read as UTF-16. Empty items are skipped. False, with errno
// set, when the source cannot be read.
bool ReadFileList(const std::string& source, bool nulSeparated, std::vector<std::string>& paths);

}  // namespace qf
