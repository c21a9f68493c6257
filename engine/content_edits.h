#pragma once
// The content transformations of the criteria, on bytes in memory. The file
// operations, a preview and the batch tool chain these; none of them touches a file.

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/criterion.h"
#include "platform/byte_buffer.h"
#include "platform/code_page.h"

namespace qf {

// A content holding a NUL byte is binary: every edit leaves it alone.
bool IsBinaryContent(std::string_view content);

// Replaces every occurrence of 'text' in 'content' by 'replacement' and returns how
// many there were (0 for an empty text). Occurrences are exact byte matches that do
// not overlap; the scan resumes after each occurrence, so an inserted replacement is
// never scanned again. In a double-byte code page an occurrence starts only on a
// character boundary.
std::size_t ReplaceAll(std::string& content, std::string_view text, std::string_view replacement,
                       const CCodePage& codePage = SystemCodePage());

// The same, writing the new content to 'out' (which keeps its memory between calls).
// 'out' is left untouched when nothing was replaced. Returns SIZE_MAX when 'out'
// cannot grow to the new size.
std::size_t ReplaceAll(std::string_view content, std::string_view text,
                       std::string_view replacement, CByteBuffer& out,
                       const CCodePage& codePage = SystemCodePage());

// The line break that the additions write.
inline constexpr std::string_view kLineBreak = "\r\n";

// Every line of 'content' with 'text' put at its start or end, each line followed by
// CR LF, and every LF inside 'text' written as CR LF. A line ends at LF, without that
// LF and a CR directly before it; a final line end makes no further empty line.
// Returns the number of lines (0 for empty content, when 'out' is left untouched), or
// SIZE_MAX when 'out' cannot grow.
std::size_t AddToEveryLine(std::string_view content, std::string_view text, bool atStart,
                           CByteBuffer& out);

// 'text', CR LF, then the content (at start); or the content, CR LF, then 'text'.
// False when 'out' cannot grow.
bool AddToContent(std::string_view content, std::string_view text, bool atStart,
                  CByteBuffer& out);

enum class CriterionResult { Changed, Unchanged, NoMemory };

// One criterion on 'content', the new content going to 'out' when it changed.
CriterionResult ApplyCriterion(const EditCriterion& criterion, std::string_view content,
                               CByteBuffer& out);

}  // namespace qf
