#include "selection/filters.h"

#include <cstring>

#include "platform/ascii_case.h"
#include "selection/split_list.h"

namespace qf {

std::vector<std::string> FilterPatterns(std::string_view filter) {
    std::string prepared;
    prepared.reserve(filter.size() + 1);
    for (std::size_t i = 0; i < filter.size(); ++i) {
        const char c = filter[i] == ',' ? ';' : filter[i];
        prepared += c;
        // "; " becomes ";" in one left-to-right pass: only the first space goes.
        if (c == ';' && i + 1 < filter.size() && filter[i + 1] == ' ') ++i;
    }
    if (prepared.empty() || prepared.back() != ';') prepared += ';';
    std::vector<std::string> patterns;
    SplitList(';', prepared, patterns);
    return patterns;
}

namespace {

bool SameCharacter(std::string_view a, std::size_t lenA, std::string_view b, std::size_t lenB) {
    if (lenA != lenB) return false;
    if (lenA == 1) return AsciiLower(a[0]) == AsciiLower(b[0]);
    return std::memcmp(a.data(), b.data(), lenA) == 0;
}

bool EndsWithFolded(std::string_view name, std::string_view tail) {
    return name.size() >= tail.size() &&
           EqualsIgnoringAsciiCase(name.substr(name.size() - tail.size()), tail);
}

}  // namespace

bool MatchesPattern(std::string_view name, std::string_view pattern, const CCodePage& codePage) {
    if (pattern.empty()) return false;
    if (pattern == "*.*" || pattern == "*") return true;

    // A matching name ends with the text after the last "*", byte for byte but for the
    // letters' case; testing that first turns most names away at little cost. (Neither
    // "*" nor "?" is ever the trail byte of a double-byte character.)
    if (const auto lastStar = pattern.rfind('*'); lastStar != std::string_view::npos) {
        const std::string_view tail = pattern.substr(lastStar + 1);
        if (tail.find('?') == std::string_view::npos && !EndsWithFolded(name, tail)) return false;
    }

    // Greedy matching that backtracks to the most recent "*" only: linear in practice.
    std::size_t n = 0, p = 0;
    std::size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = ++p;
            starN = n;
            continue;
        }
        const std::size_t nameLen = codePage.CharLength(name, n);
        if (p < pattern.size()) {
            const std::size_t patLen = codePage.CharLength(pattern, p);
            if ((patLen == 1 && pattern[p] == '?') ||
                SameCharacter(name.substr(n), nameLen, pattern.substr(p), patLen)) {
                n += nameLen;
                p += patLen;
                continue;
            }
        }
        if (starP == std::string_view::npos) return false;
        starN += codePage.CharLength(name, starN);
        n = starN;
        p = starP;
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool MatchesPattern(std::string_view name, std::string_view pattern) {
    return MatchesPattern(name, pattern, SystemCodePage());
}

}  // namespace qf
