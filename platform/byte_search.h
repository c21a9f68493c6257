#pragma once
// Finding a byte string inside another in time linear in their lengths, with the
// system library's search where it has one.

#include <cstddef>
#include <string_view>

namespace qf {

// The offset of the first 'needle' in 'haystack' at or after 'from'; npos when there
// is none. 'from' must not lie past the end of 'haystack'; 'needle' is not empty.
std::size_t FindBytes(std::string_view haystack, std::string_view needle, std::size_t from);

}  // namespace qf
