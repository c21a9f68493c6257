#pragma once
// The text of a hive file: the REGEDIT4 registration format, which people can read and
// edit and which the registry editor of the program's original platform imports.
//
//   REGEDIT4
//
//   [HKEY_CURRENT_USER\Software\Tidewright\Quillforge]
//   "WorkingDir"="/home/ann"
//   "CurrentDo"=dword:00000000
//   "FilterList"=hex(1):2a,2e,2a,05,00
//   @="the key's default value"
//
// Writing: lines end in CR LF, as that editor writes and expects them. Every key below
// the root is written as a section, parents before children, each section followed by
// one blank line; the root's own section only when it holds values. A text value
// (REG_SZ) is written quoted, with "\" and "\"" escaped by a backslash, when its bytes
// are one terminating zero after printable ASCII and well-formed UTF-8; any other text
// (a control byte such as 0x05, CR or LF, DEL, bytes that are not UTF-8, a missing or
// inner zero) is written as hex(1): with every byte, the terminating zero included, so
// that the file stays plain text and every byte comes back exactly. A REG_DWORD of 4
// bytes is written as dword: and 8 lowercase hex digits; every other value as hex: (for
// REG_BINARY) or hex(type):. Byte lists are wrapped after a comma once a line passes
// 76 characters, with "\" at the end and two spaces at the start of the next line.
//
// Reading accepts LF, CR LF or a lone CR as a line end, a UTF-8 byte order mark, blank
// lines, lines starting with ";" (comments, not kept), a comment after a value's data,
// spaces and tabs around lines, sections repeated or out of order (a section makes its
// missing parents), a backslash before any other character in a quoted text (kept as
// it stands), 1 to 8 hex digits after dword:, hex byte lists continued over lines, and
// "name"=- for a value that is absent (one set earlier in the text is removed). The
// first line "REGEDIT4" is the header; a file may also start without it.
//
// Reading keeps every value it can read. A line it cannot read is skipped and counted:
// another header, a section of another root or with an empty name, a key deletion
// ("[-...]"), a key more than kMostKeyDepth deep, a value outside a readable section,
// an unterminated text, a malformed number, a value of more than kMostValueBytes.
// Values under a section that is skipped are skipped with it.

#include <cstddef>
#include <string>
#include <string_view>

#include "registry/registry_hive.h"

namespace qf {

inline constexpr std::string_view kHiveLineEnd = "\r\n";

// The largest value data a hive holds.
inline constexpr std::size_t kMostValueBytes = 1 << 20;

// Adds the keys and values of 'text' to 'root', whose name is the root's name
// ("HKEY_CURRENT_USER"). Returns how many lines were skipped as unreadable: 0 for a
// well-formed hive.
std::size_t ParseHive(std::string_view text, CHiveKey& root);

// The hive file's text for 'root' and everything below it.
std::string FormatHive(const CHiveKey& root);

}  // namespace qf
