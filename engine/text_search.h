#pragma once
// Finding a byte string in a larger one, fast.

#include <cstddef>
#include <string_view>

namespace qf {

// The position of the first occurrence of 'needle' in 'haystack' at or after 'from',
// or npos. 'needle' must not be empty.
std::size_t FindText(std::string_view haystack, std::string_view needle, std::size_t from);

}  // namespace qf
