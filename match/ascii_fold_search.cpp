#include "match/ascii_fold_search.h"

#include <cstdint>

#include "platform/ascii_case.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qf {
namespace {

bool IsAsciiLetter(char c) { return AsciiLower(c) != AsciiUpper(c); }

// Whether 'haystack' holds 'lowerNeedle' at 'at', in any case.
bool FoldedAt(std::string_view haystack, std::string_view lowerNeedle, std::size_t at) {
    for (std::size_t i = 0; i < lowerNeedle.size(); ++i)
        if (AsciiLower(haystack[at + i]) != lowerNeedle[i]) return false;
    return true;
}

}  // namespace

std::size_t FindIgnoringAsciiCase(std::string_view haystack, std::string_view lowerNeedle,
                                  std::size_t from) {
    const std::size_t n = lowerNeedle.size();
    if (haystack.size() < n || from > haystack.size() - n) return std::string_view::npos;
    const std::size_t last = haystack.size() - n;  // the last place a match can start
    std::size_t at = from;
#if defined(__SSE2__)
    // A byte with 0x20 set equals a lower-case letter exactly when it is that letter in
    // either case; other bytes pass only when they are the needle's byte itself.
    const char first = lowerNeedle.front(), end = lowerNeedle.back();
    const __m128i firstMask = _mm_set1_epi8(IsAsciiLetter(first) ? 0x20 : 0);
    const __m128i endMask = _mm_set1_epi8(IsAsciiLetter(end) ? 0x20 : 0);
    const __m128i firstByte = _mm_set1_epi8(first), endByte = _mm_set1_epi8(end);
    const char* const data = haystack.data();
    for (; at + 16 <= last + 1; at += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + n - 1));
        const __m128i hits = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, firstMask), firstByte),
                                           _mm_cmpeq_epi8(_mm_or_si128(b, endMask), endByte));
        for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits)); mask; mask &= mask - 1) {
            const std::size_t candidate = at + static_cast<std::size_t>(__builtin_ctz(mask));
            if (FoldedAt(haystack, lowerNeedle, candidate)) return candidate;
        }
    }
#endif
    for (; at <= last; ++at)
        if (FoldedAt(haystack, lowerNeedle, at)) return at;
    return std::string_view::npos;
}

}  // namespace qf
