/*
 * Steps over characters and tests for word characters, forwards and backwards, in text that may
 * contain malformed UTF-8. The length functions fall back to 1 where no well-formed character is
 * found, so a scan always advances. The word tests find the character's extent first and then
 * classify just those bytes.
 */
#include "match/utf8_chars.h"

#include <re2/re2.h>

#include "platform/code_page.h"

namespace qf {
namespace {

// The Unicode classes come from the pattern engine's own tables, matched against one
// character at a time; ASCII never gets there.
bool IsWordChar(std::string_view character) {
    if (character.size() == 1) {
        const auto c = static_cast<unsigned char>(character[0]);
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               c == '_';
    }
    // Built on the first non-ASCII character and kept, because compiling the expression costs far
    // more than matching one character.
    static const re2::RE2 kWordChar("[\\pL\\pM\\p{Nd}_]");
    return re2::RE2::FullMatch(re2::StringPiece(character.data(), character.size()), kWordChar);
}

}  // namespace

std::size_t CharLengthAt(std::string_view text, std::size_t pos) {
    const std::size_t length = WellFormedUtf8Length(text, pos);
    return length == 0 ? 1 : length;
}

// Tries two to four bytes back and accepts a character only if it finishes exactly at 'end'; ASCII
// and stray bytes give 1. It also returns 1 for 'end' 0, so callers check that first.
std::size_t CharLengthBefore(std::string_view text, std::size_t end) {
    for (std::size_t length = 2; length <= 4 && length <= end; ++length)
        if (WellFormedUtf8Length(text, end - length) == length) return length;
    return 1;
}

bool IsWordCharAt(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return false;
    const std::size_t length = WellFormedUtf8Length(text, pos);
    // Length 0 means either ASCII or a malformed byte; the high bit tells them apart.
    if (length == 0 && static_cast<unsigned char>(text[pos]) >= 0x80) return false;
    return IsWordChar(text.substr(pos, length == 0 ? 1 : length));
}

bool IsWordCharBefore(std::string_view text, std::size_t end) {
    if (end == 0 || end > text.size()) return false;
    const std::size_t length = CharLengthBefore(text, end);
    if (length == 1 && static_cast<unsigned char>(text[end - 1]) >= 0x80) return false;
    return IsWordChar(text.substr(end - length, length));
}

}  // namespace qf
