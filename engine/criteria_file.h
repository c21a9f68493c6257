#pragma once
// A criteria list as a file: plain text that a person can read and edit, which the
// window saves and opens and quillforge-batch --edits runs.
//
//   quillforge-criteria 1
//   replace colour color
//   line-start >\x20
//   file-end </body>\r\n</html>
//   end
//
// (the gap after a keyword, and the one between a text and its replacement, is one
// tab)
//
// The first line names the format and its version. Then one criterion a line, in list
// order: the kind's keyword (replace, line-start, line-end, file-start, file-end, the
// names of the batch tool's edit options), a tab, the text, and for replace a tab and
// the replacement (which may be empty: the line then ends with the tab). The last line
// is "end", so that a file cut short at a line's end is told from a whole one. Every
// line ends with LF.
//
// Texts are escaped so that every byte comes back exactly: "\\" for a backslash, "\t"
// tab, "\r" CR, "\n" LF, and "\xHH" (two hex digits) for any other byte below 0x20,
// DEL, a byte that is not part of well-formed UTF-8, and a space that ends a text (so
// that an editor that strips trailing blanks changes nothing). Everything else is
// written as it is.
//
// Version 2 adds a Replace criterion's match options, as words after its keyword,
// separated by spaces: "regex" (the text is a pattern), "any-case" (Match case off)
// and "word" (whole words):
//
//   quillforge-criteria 2
//   replace regex\tcolou?r\tcolor
//   replace any-case word\ttodo\tTODO
//   end
//
// A list without any option is written as version 1, byte for byte, so that a build
// that knows only version 1 reads it.
//
// Reading is as strict as the writing, with these allowances for a file edited by
// hand: a UTF-8 byte order mark before the first line, CR LF line ends, blank lines and
// lines starting with "#" (comments), upper-case hex digits, and any byte other than
// tab, CR and LF standing for itself in a text. A text must not be empty where the
// window requires one (the search text of replace, the text of an addition).

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/criterion.h"

namespace qf {

inline constexpr std::string_view kCriteriaFileHeader = "quillforge-criteria 1";
inline constexpr std::string_view kCriteriaFileHeaderWithOptions = "quillforge-criteria 2";

// What reading a criteria list gives: the criteria in file order, or the refusal. A
// refused file yields no criteria at all.
struct CCriteriaFileRead {
    bool bOk = false;
    std::vector<EditCriterion> criteria;
    std::vector<std::size_t> criterionLines;  // the line each criterion stands on
    std::size_t nLine = 0;  // with a refusal of the text: the line at fault, from 1; 0
                            // when the file itself could not be read
    std::string strReason;  // with a refusal: what is wrong, in a few words

    // "line N: reason", or the reason alone when no line is at fault.
    std::string ErrorText() const;
};

// A text escaped as a criteria list writes it, and back; false for a malformed escape.
std::string EscapeText(std::string_view text);
bool UnescapeText(std::string_view field, std::string& out);

// The file's text for 'criteria', in order.
std::string FormatCriteriaList(std::span<const EditCriterion> criteria);

// Reads the text of a criteria list.
CCriteriaFileRead ParseCriteriaList(std::string_view text);

// Reads the file at 'path' whole and parses it. A missing, unreadable or oversized
// file is refused with line 0 and a reason such as "no such file".
CCriteriaFileRead ReadCriteriaFile(const std::string& path);

// Writes 'criteria' to 'path' through a temporary file renamed over it, so a failed
// save leaves any former file as it was. True on success; otherwise 'reason' says why
// ("the disk is full", "access denied", "it could not be written").
bool WriteCriteriaFile(const std::string& path, std::span<const EditCriterion> criteria,
                       std::string& reason);

}  // namespace qf
