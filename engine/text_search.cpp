#include "engine/text_search.h"

#include <cstring>

#include "platform/byte_search.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qf {

std::size_t FindText(std::string_view haystack, std::string_view needle, std::size_t from) {
    const std::size_t n = needle.size();
    if (from > haystack.size() || haystack.size() - from < n) return std::string_view::npos;
    if (n == 1) {
        const void* hit = std::memchr(haystack.data() + from, needle[0], haystack.size() - from);
        return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - haystack.data())
                   : std::string_view::npos;
    }
#if defined(__SSE2__)
    // Compare the needle's first and last bytes against 16 positions at once and check
    // the candidates in full. A haystack that makes many false candidates (runs of one
    // byte) hands over to FindBytes, whose time stays linear.
    const char* const h = haystack.data();
    const __m128i first = _mm_set1_epi8(needle[0]);
    const __m128i last = _mm_set1_epi8(needle[n - 1]);
    std::size_t verified = 0;
    std::size_t i = from;
    for (; i + n - 1 + 16 <= haystack.size(); i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i + n - 1));
        unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
        while (mask) {
            const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask));
            if (std::memcmp(h + at + 1, needle.data() + 1, n - 2) == 0) return at;
            verified += n;
            mask &= mask - 1;
        }
        if (verified > 4 * (i - from) + 65536) return FindBytes(haystack, needle, i + 16);
    }
    return FindBytes(haystack, needle, i);
#else
    return FindBytes(haystack, needle, from);
#endif
}

}  // namespace qf
