/*
 * Turns a list of edit criteria into escaped, line-based text and back, and loads or saves that
 * text as a file. Writing picks the format version from the options in use, then emits one line
 * per criterion and an end line. Parsing splits a line at its raw tabs before it unescapes the
 * texts, then passes them to CriterionFromEdits, so a file can't bring in a criterion that this
 * check rejects. The first problem ends the parse with a refusal that carries a line number and no
 * criteria.
 */
#include "engine/criteria_file.h"

#include <array>
#include <vector>

#include "platform/code_page.h"
#include "platform/registry_file.h"
#include "platform/registry_types.h"

namespace qf {
namespace {

// The keywords, in kind code order.
constexpr std::array<std::string_view, kCriterionKindCount> kKindKeywords = {
    "replace", "line-start", "line-end", "file-start", "file-end"};
constexpr std::string_view kEndLine = "end";
// The option words of version 2, each with the option it sets away from its default.
struct COptionWord {
    std::string_view word;
    bool CMatchOptions::*option;
    bool value;
};
// The order here is the order in which FormatCriteriaList writes the words; a reader accepts them
// in any order.
constexpr COptionWord kOptionWords[] = {{"regex", &CMatchOptions::bRegex, true},
                                        {"any-case", &CMatchOptions::bMatchCase, false},
                                        {"word", &CMatchOptions::bWholeWord, true}};
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr char kHexDigits[] = "0123456789abcdef";

void AppendHexEscape(std::string& out, unsigned char byte) {
    out += "\\x";
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0x0F];
}

// Appends to what 'out' already holds, which lets FormatCriteriaList build a line in place. Tabs
// and line breaks never come out raw, so they remain free to separate fields and lines.
void AppendEscaped(std::string& out, std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        switch (byte) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            default:
                // Only the very last space needs the escape: "a" with two spaces after it becomes
                // "a \x20", which no longer ends in a blank.
                if (byte < 0x20 || byte == 0x7F || (byte == ' ' && i + 1 == text.size())) {
                    AppendHexEscape(out, byte);
                } else if (byte >= 0x80) {
                    // A length of 0 means no well-formed sequence starts here. That one byte is
                    // escaped and the scan goes on at the next, so a valid character after a stray
                    // byte is still written as it is.
                    const std::size_t length = WellFormedUtf8Length(text, i);
                    if (length == 0) {
                        AppendHexEscape(out, byte);
                    } else {
                        out.append(text.substr(i, length));
                        i += length;
                        // Goes on with the outer loop, past the ++i below, because i already
                        // stands after the whole character.
                        continue;
                    }
                } else {
                    out += static_cast<char>(byte);
                }
        }
        ++i;
    }
}

// A word of the file as a message quotes it: escaped as in a text, so that no control
// byte reaches a terminal, and cut short when long.
std::string Quoted(std::string_view word) {
    constexpr std::size_t kMostShown = 40;
    std::string shown;
    // The cut is made in bytes before escaping, so the shown text can be longer than 40. A UTF-8
    // character split by the cut appears as \x escapes.
    AppendEscaped(shown, word.substr(0, kMostShown));
    if (word.size() > kMostShown) shown += "...";
    return "\"" + shown + "\"";
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The bytes 'field' stands for; false with 'reason' set for a malformed escape or a
// raw CR.
bool Unescape(std::string_view field, std::string& out, std::string& reason) {
    // After a failure 'out' holds the part decoded so far, so callers must look at the result
    // before using it.
    out.clear();
    for (std::size_t i = 0; i < field.size(); ++i) {
        const char c = field[i];
        // ParseCriteriaList has already taken off the CR of a CR LF line end, so one found in its
        // fields stands inside the line.
        if (c == '\r') {
            reason = "a carriage return stands in a text: write it as \\r";
            return false;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i == field.size()) {
            reason = "a backslash ends a text: write a backslash as \\\\";
            return false;
        }
        switch (field[i]) {
            case '\\': out += '\\'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'n': out += '\n'; break;
            case 'x': {
                // A missing digit counts as a bad one, so "\x4" at the end of a field is refused
                // without reading past it.
                const int high = i + 1 < field.size() ? HexValue(field[i + 1]) : -1;
                const int low = i + 2 < field.size() ? HexValue(field[i + 2]) : -1;
                if (high < 0 || low < 0) {
                    reason = "\\x must be followed by two hex digits";
                    return false;
                }
                // "\x20" gives 2 * 16 + 0 = 32, a space. The step of 2 leaves i on the second
                // digit, and the loop's own ++i moves past it.
                out += static_cast<char>(high * 16 + low);
                i += 2;
                break;
            }
            default:
                reason = std::string("unknown escape \\") + field[i] +
                         " (a backslash is written \\\\)";
                return false;
        }
    }
    return true;
}

// The index found is used as the CriterionKind code, so the table must keep the order of that
// enum. The match is exact, case included.
int KindOfKeyword(std::string_view keyword) {
    for (std::size_t k = 0; k < kKindKeywords.size(); ++k)
        if (kKindKeywords[k] == keyword) return static_cast<int>(k);
    return -1;
}

// Starts from a fresh result, so criteria parsed before the bad line are dropped and bOk stays
// false.
CCriteriaFileRead Refuse(std::size_t line, std::string reason) {
    CCriteriaFileRead read;
    read.nLine = line;
    read.strReason = std::move(reason);
    return read;
}

// The reason a first line that is not the header is refused.
std::string HeaderProblem(std::string_view line) {
    constexpr std::string_view kName = "quillforge-criteria ";
    // A line with the right name but another version, such as "quillforge-criteria 3", gets its
    // own message, quoting "3".
    if (line.starts_with(kName))
        return "version " + Quoted(line.substr(kName.size())) +
               " of the criteria list format is not known here (this program reads "
               "versions 1 and 2)";
    return "not a criteria list: the first line must be \"" + std::string(kCriteriaFileHeader) +
           "\"";
}

}  // namespace

std::string EscapeText(std::string_view text) {
    std::string out;
    AppendEscaped(out, text);
    return out;
}

bool UnescapeText(std::string_view field, std::string& out) {
    std::string reason;
    return Unescape(field, out, reason);
}

std::string CCriteriaFileRead::ErrorText() const {
    if (nLine == 0) return strReason;
    return "line " + std::to_string(nLine) + ": " + strReason;
}

std::string FormatCriteriaList(std::span<const EditCriterion> criteria) {
    // The header comes first, so the whole list is looked through before anything is written.
    // Options set on an addition don't count, since they aren't written either.
    bool options = false;
    for (const EditCriterion& criterion : criteria)
        options = options || (criterion.kind == CriterionKind::Replace && !criterion.options.IsPlain());
    std::string out(options ? kCriteriaFileHeaderWithOptions : kCriteriaFileHeader);
    out += '\n';
    for (const EditCriterion& criterion : criteria) {
        const auto code = static_cast<unsigned>(criterion.kind);
        // A kind without a keyword becomes "?", which ParseCriteriaList refuses as unknown.
        // WriteCriteriaFile turns such a list down before it gets here.
        out += code < kKindKeywords.size() ? kKindKeywords[code] : std::string_view("?");
        if (criterion.kind == CriterionKind::Replace) {
            for (const COptionWord& word : kOptionWords) {
                // A word is written when the option has the word's value, so "any-case" appears
                // when bMatchCase is false.
                if (criterion.options.*word.option != word.value) continue;
                out += ' ';
                out += word.word;
            }
        }
        out += '\t';
        AppendEscaped(out, criterion.text);
        if (criterion.kind == CriterionKind::Replace) {
            out += '\t';
            AppendEscaped(out, criterion.replacement);
        }
        out += '\n';
    }
    out += kEndLine;
    out += '\n';
    return out;
}

CCriteriaFileRead ParseCriteriaList(std::string_view text) {
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    CCriteriaFileRead read;
    std::size_t lineNumber = 0;
    bool ended = false;
    std::string fieldText, fieldReplacement, reason;
    bool withOptions = false;  // version 2
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        // Without an LF the count is npos and the line is all that remains, so a last line needs
        // no line end.
        std::string_view line = text.substr(0, lf);
        text = lf == std::string_view::npos ? std::string_view{} : text.substr(lf + 1);
        ++lineNumber;
        if (line.ends_with('\r')) line.remove_suffix(1);

        // This test comes before the skipping of blank lines and comments, so neither may stand
        // above the header.
        if (lineNumber == 1) {
            withOptions = line == kCriteriaFileHeaderWithOptions;
            if (line != kCriteriaFileHeader && !withOptions) return Refuse(1, HeaderProblem(line));
            continue;
        }
        // Skipped lines still count in lineNumber, which keeps messages in step with an editor. As
        // this precedes the test of 'ended', blank lines and comments may also follow the end
        // line.
        if (line.empty() || line.starts_with('#')) continue;
        if (ended) return Refuse(lineNumber, "a line follows the end line");
        if (line == kEndLine) {
            ended = true;
            continue;
        }

        std::vector<std::string_view> fields;
        // Empty fields are kept: "replace", a tab, "a" and a final tab give three fields, the last
        // one empty, which is a Replace that deletes. Without a further tab the count is huge and
        // substr cuts it to the rest of the line.
        for (std::size_t from = 0;;) {
            const std::size_t tab = line.find('\t', from);
            fields.push_back(line.substr(from, tab - from));
            if (tab == std::string_view::npos) break;
            from = tab + 1;
        }
        // The keyword, and in version 2 the options after it.
        CMatchOptions options;
        std::vector<std::string_view> words;
        // Runs only for version 2. In version 1 the whole first field must be the keyword, so
        // "replace regex" is an unknown kind there. Repeated spaces give no empty words.
        for (std::size_t from = 0; withOptions;) {
            const std::size_t space = fields[0].find(' ', from);
            if (space != from && from < fields[0].size()) words.push_back(fields[0].substr(from, space - from));
            if (space == std::string_view::npos) break;
            from = space + 1;
        }
        // Covers version 1 and a field that is empty or all spaces, so that words[0] exists for
        // the lookup and the messages below.
        if (words.empty()) words.push_back(fields[0]);
        const int kind = KindOfKeyword(words[0]);
        if (kind >= 0 && words.size() > 1) {
            if (kind != static_cast<int>(CriterionKind::Replace))
                return Refuse(lineNumber, std::string(words[0]) + " takes no options");
            // A repeated option sets the same value again and is accepted.
            for (std::size_t w = 1; w < words.size(); ++w) {
                const COptionWord* known = nullptr;
                for (const COptionWord& word : kOptionWords)
                    if (word.word == words[w]) known = &word;
                if (!known)
                    return Refuse(lineNumber, "unknown option " + Quoted(words[w]) +
                                                  " (known: regex, any-case, word)");
                options.*known->option = known->value;
            }
        }
        if (kind < 0)
            return Refuse(lineNumber, "unknown kind " + Quoted(words[0]) +
                                          " (known: replace, line-start, line-end, "
                                          "file-start, file-end)");
        const bool replace = kind == static_cast<int>(CriterionKind::Replace);
        // A raw tab typed inside a text shows up here as one field too many, hence the hint about
        // \t.
        if (fields.size() != (replace ? 3u : 2u)) {
            return Refuse(lineNumber,
                          (replace ? std::string("replace takes a text and a replacement, each after a tab")
                                   : std::string(words[0]) + " takes one text after a tab") +
                              " (a tab inside a text is written \\t)");
        }
        // Unescaping comes after the split, so a tab written as \t can't be taken for a separator.
        if (!Unescape(fields[1], fieldText, reason)) return Refuse(lineNumber, reason);
        fieldReplacement.clear();
        if (replace && !Unescape(fields[2], fieldReplacement, reason))
            return Refuse(lineNumber, reason);

        // The window's rule for a new criterion: Replace takes "this" and "with", the
        // additions their text as "with".
        const CriterionInput input = replace ? CriterionFromEdits(kind, fieldText, fieldReplacement, options)
                                             : CriterionFromEdits(kind, {}, fieldText);
        // The kind is known to be valid here, so what is refused is an empty required text, or a
        // pattern or replacement that doesn't pass the match check.
        if (input.outcome != CriterionInput::Outcome::Add) return Refuse(lineNumber, input.error);
        // The two vectors grow together: criterionLines[i] is the line of criteria[i].
        read.criteria.push_back(input.criterion);
        read.criterionLines.push_back(lineNumber);
    }
    // Reached for an empty text, or one with only a byte-order mark, where the loop never ran.
    if (lineNumber == 0) return Refuse(1, HeaderProblem({}));
    if (!ended)
        return Refuse(lineNumber + 1,
                      "the end line is missing: the file is cut short, or was not saved whole");
    read.bOk = true;
    return read;
}

CCriteriaFileRead ReadCriteriaFile(const std::string& path) {
    std::string text;
    bool writable = false;
    switch (ReadHiveFile(path, text, writable)) {
        case HiveFileRead::Missing: return Refuse(0, "no such file");
        case HiveFileRead::Unusable: return Refuse(0, "not a readable file");
        case HiveFileRead::TooLarge:
            return Refuse(0, "larger than " + std::to_string(kMostHiveBytes >> 20) +
                                 " MiB: not a criteria list");
        case HiveFileRead::Read: break;
    }
    return ParseCriteriaList(text);
}

bool WriteCriteriaFile(const std::string& path, std::span<const EditCriterion> criteria,
                       std::string& reason) {
    // The kinds are checked before the file is touched, so a bad list leaves it alone. The number
    // in the message counts from 1.
    for (std::size_t i = 0; i < criteria.size(); ++i) {
        if (static_cast<unsigned>(criteria[i].kind) >= kCriterionKindCount) {
            reason = "criterion " + std::to_string(i + 1) + " is of no known kind";
            return false;
        }
    }
    // 'reason' is set only on failure; after success it keeps whatever the caller had in it.
    switch (ReplaceHiveFile(path, FormatCriteriaList(criteria))) {
        case ERROR_SUCCESS: return true;
        case ERROR_DISK_FULL: reason = "the disk is full"; break;
        case ERROR_ACCESS_DENIED: reason = "access denied"; break;
        default: reason = "it could not be written"; break;
    }
    return false;
}

}  // namespace qf
