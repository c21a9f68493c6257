#include "platform/byte_search.h"

#include <vector>

namespace qf {

std::size_t FindBytes(std::string_view haystack, std::string_view needle, std::size_t from) {
    // The C library here has no memmem: Knuth-Morris-Pratt, linear in both lengths.
    const std::size_t n = needle.size();
    std::vector<std::size_t> border(n, 0);  // longest proper border of needle[0..i]
    for (std::size_t i = 1, k = 0; i < n; ++i) {
        while (k > 0 && needle[i] != needle[k]) k = border[k - 1];
        if (needle[i] == needle[k]) ++k;
        border[i] = k;
    }
    for (std::size_t i = from, k = 0; i < haystack.size(); ++i) {
        while (k > 0 && haystack[i] != needle[k]) k = border[k - 1];
        if (haystack[i] == needle[k]) ++k;
        if (k == n) return i + 1 - n;
    }
    return std::string_view::npos;
}

}  // namespace qf
