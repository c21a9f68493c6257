#include "platform/byte_search.h"

#include <cstring>

namespace qf {

std::size_t FindBytes(std::string_view haystack, std::string_view needle, std::size_t from) {
    // glibc's memmem is the two-way search: linear, and fast on real text.
    const void* hit = memmem(haystack.data() + from, haystack.size() - from, needle.data(), needle.size());
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - haystack.data())
               : std::string_view::npos;
}

}  // namespace qf
