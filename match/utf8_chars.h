#pragma once
// Characters of UTF-8 text that may hold bytes that are not UTF-8: each such byte is a
// character of its own.

#include <cstddef>
#include <string_view>

namespace qf {

// The length of the character at text[pos]: that of a well-formed UTF-8 character, or 1.
std::size_t CharLengthAt(std::string_view text, std::size_t pos);
// The length of the character that ends at text[end - 1], read the same way.
std::size_t CharLengthBefore(std::string_view text, std::size_t end);

// A word character: a Unicode letter, mark or decimal digit, or '_'. A byte that is not
// part of a well-formed character is none.
bool IsWordCharAt(std::string_view text, std::size_t pos);
bool IsWordCharBefore(std::string_view text, std::size_t end);

}  // namespace qf
