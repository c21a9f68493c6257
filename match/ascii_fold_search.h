#pragma once
// Finding an ASCII text in any letter case, at memory speed: the candidates are the
// places where the text's first and last bytes both stand (in either case), sixteen
// bytes at a time where the processor has vector compares.

#include <cstddef>
#include <string_view>

namespace qf {

// The offset of the first place at or after 'from' where 'haystack' holds 'lowerNeedle'
// with its ASCII letters in any case; npos when there is none. 'lowerNeedle' is not
// empty and its letters are lower case; 'from' must not lie past the end.
std::size_t FindIgnoringAsciiCase(std::string_view haystack, std::string_view lowerNeedle,
                                  std::size_t from);

}  // namespace qf
