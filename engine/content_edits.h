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

struct CHunkLog;

// A content that begins with a UTF-16 byte-order mark (FF FE little-endian, FE FF
// big-endian) and is made of whole code units is UTF-16 text. FF FE 00 00 is the
// UTF-32 mark, not this one.
enum class Utf16Mark { None, LittleEndian, BigEndian };
Utf16Mark Utf16MarkOf(std::string_view content);

// A content holding a NUL byte is binary, unless it is UTF-16 text: every edit leaves
// it alone.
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

// What the additions and a replacement make of line breaks.
enum class LineBreaks : unsigned char {
    // Every line break the additions write is CR LF, an LF inside an added text
    // included; texts are searched for and written byte for byte.
    CrLf,
    // Each line keeps its own line end and nothing else is added; a CR LF inside a
    // criterion's text stands for the file's first line break (LF in a file without
    // one), both where it is written and where it is searched for. A lone LF or CR in
    // a text is taken as it is.
    File,
};

// The line break that the additions write with LineBreaks::CrLf.
inline constexpr std::string_view kLineBreak = "\r\n";

// The UTF-8 byte-order mark: text added at the start of a file or line goes after it.
inline constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// The file's first line break, CR LF or LF; LF when it has none.
std::string_view FirstLineBreak(std::string_view content);

// Every line of 'content' with 'text' put at its start or end. With CrLf each line is
// followed by CR LF and every LF inside 'text' is written as CR LF; with File each
// line keeps its own line end (none on a last line without one). A line ends at LF,
// without that LF and a CR directly before it; a final line end makes no further
// empty line. A UTF-8 byte-order mark stays first and is no part of the first line.
// Returns the number of lines (0 for a content without any, when 'out' is left
// untouched), or SIZE_MAX when 'out' cannot grow.
std::size_t AddToEveryLine(std::string_view content, std::string_view text, bool atStart,
                           CByteBuffer& out, LineBreaks lineBreaks = LineBreaks::CrLf);

// 'text', a line break, then the content (at start, after a UTF-8 byte-order mark);
// or the content, a line break, then 'text'. The line break is CR LF, or with File
// the content's first one. With File, the end of a content that ends in a line break
// gets 'text' and that line break instead ("a\nb\n" becomes "a\nb\nTEXT\n"), and a
// content without text (empty, or a UTF-8 mark alone) gets 'text' alone. False when
// 'out' cannot grow.
bool AddToContent(std::string_view content, std::string_view text, bool atStart,
                  CByteBuffer& out, LineBreaks lineBreaks = LineBreaks::CrLf);

// Unconvertible: the content is UTF-16 text and a text of the criterion holds bytes
// that are not characters of the code page, so it has no UTF-16 form.
// Undecodable: the content is UTF-16 text that does not come back exactly from the text
// a Replace with options is matched on (it holds an unpaired surrogate). BadCriterion:
// the criterion's pattern or replacement does not compile (it is checked before a run,
// so this is no file's fault).
enum class CriterionResult { Changed, Unchanged, NoMemory, Unconvertible, Undecodable, BadCriterion };

// One criterion on 'content', the new content going to 'out' when it changed. In UTF-16
// text (Utf16MarkOf) the criterion's texts are converted from the code page to the
// content's byte order, a match starts only at a whole code unit after the mark, line
// ends are UTF-16 CR and LF units, and the mark stays first. A Replace whose text and
// replacement are equal changes nothing.
//
// A Replace with options (CMatchOptions not plain) is matched by match/ on the content
// as UTF-8, UTF-16 text decoded first and encoded back; with LineBreaks::File a CR LF in
// its replacement is written as the content's first line break. A content that comes
// out the same is Unchanged.
CriterionResult ApplyCriterion(const EditCriterion& criterion, std::string_view content,
                               CByteBuffer& out, LineBreaks lineBreaks = LineBreaks::CrLf,
                               const CCodePage& codePage = SystemCodePage());
// The same, with 'edits' set to what the criterion did when it changed the content:
// the replacements made, the lines added to, or 1 for a file addition; 0 otherwise.
CriterionResult ApplyCriterion(const EditCriterion& criterion, std::string_view content,
                               CByteBuffer& out, std::size_t& edits,
                               LineBreaks lineBreaks = LineBreaks::CrLf,
                               const CCodePage& codePage = SystemCodePage());
// The same, with 'hunks' (empty, its room made by the caller) told what a Replace wrote
// over in 'content' (shifted_write.h); any other edit, and one of UTF-16 text, leaves
// it unusable. A plain Replace whose log says it may leaves 'out' as it is and tells
// the log what the new content is made of instead (CHunkLog::bUnbuilt).
CriterionResult ApplyCriterion(const EditCriterion& criterion, std::string_view content,
                               CByteBuffer& out, std::size_t& edits, LineBreaks lineBreaks,
                               CHunkLog& hunks);

}  // namespace qf
