/*
 * Checks filter splitting and wildcard matching against slow, plain reference versions. One input
 * supplies a character set choice, a filter and a name; the filter is split by both
 * implementations, and the resulting patterns are then each matched against the name by both. The
 * same choice byte drives the code page under test and the reference's character lengths, so the
 * two sides read characters by the same set. A disagreement aborts the process.
 */
#include <vector>

#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_targets.h"
#include "selection/filters.h"

namespace qf::fuzz {
namespace {

// The preparation of a filter text written out as its steps: "," to ";", then each
// "; " to ";" in one pass, a final ";" added, then split at every ";".
std::vector<std::string> ReferencePatterns(std::string_view filter) {
    std::string text(filter);
    for (char& c : text)
        if (c == ',') c = ';';
    std::string prepared;
    for (std::size_t i = 0; i < text.size(); ++i) {
        prepared += text[i];
        // Just one space goes: "a,  b" with two spaces gives "a" and " b".
        if (text[i] == ';' && i + 1 < text.size() && text[i + 1] == ' ') ++i;
    }
    // An empty filter becomes ";" and yields one empty pattern, while "a;" gains nothing and
    // yields just "a".
    if (prepared.empty() || prepared.back() != ';') prepared += ';';
    std::vector<std::string> patterns;
    std::string item;
    for (char c : prepared) {
        if (c == ';') {
            patterns.push_back(item);
            item.clear();
        } else {
            item += c;
        }
    }
    return patterns;
}

// Ends because ReferenceCharLength returns at least 1 at every position inside the text.
std::vector<std::string> Characters(std::uint8_t page, std::string_view text) {
    std::vector<std::string> chars;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t length = ReferenceCharLength(page, text, pos);
        chars.emplace_back(text.substr(pos, length));
        pos += length;
    }
    return chars;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Case is ignored for single-byte ASCII letters only. Longer characters compare byte for byte,
// since a double-byte trail byte may equal a letter's code.
bool SameChar(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    if (a.size() == 1) return Lower(a[0]) == Lower(b[0]);
    return a == b;
}

// Plain recursive wildcard matching over whole characters, "*" any run, "?" one
// character; memoised so that a long pattern of stars stays cheap.
bool ReferenceMatch(const std::vector<std::string>& name, std::size_t n,
                    const std::vector<std::string>& pattern, std::size_t p,
                    std::vector<signed char>& memo) {
    // Both n and p may equal their sizes, hence the extra row and column. -1 means not yet worked
    // out; the reference stays valid through the recursion because memo is never resized.
    signed char& known = memo[n * (pattern.size() + 1) + p];
    if (known >= 0) return known;
    bool result;
    if (p == pattern.size()) {
        result = n == name.size();
    } else if (pattern[p] == "*") {
        // The star either ends here or takes one character and stays: for "*b" on "ab" it takes
        // "a", then ends before "b".
        result = ReferenceMatch(name, n, pattern, p + 1, memo) ||
                 (n < name.size() && ReferenceMatch(name, n + 1, pattern, p, memo));
    } else {
        result = n < name.size() && (pattern[p] == "?" || SameChar(name[n], pattern[p])) &&
                 ReferenceMatch(name, n + 1, pattern, p + 1, memo);
    }
    known = result;
    return result;
}

bool ReferenceMatches(std::uint8_t page, std::string_view name, std::string_view pattern) {
    // Decided before the matcher runs: it would let an empty pattern match an empty name, and
    // would demand a dot for "*.*".
    if (pattern.empty()) return false;
    if (pattern == "*.*") return true;
    const auto nameChars = Characters(page, name);
    const auto patternChars = Characters(page, pattern);
    std::vector<signed char> memo((nameChars.size() + 1) * (patternChars.size() + 1), -1);
    return ReferenceMatch(nameChars, 0, patternChars, 0, memo);
}

}  // namespace

int FuzzFilters(const std::uint8_t* data, std::size_t size) {
    CFuzzInput input(data, size);
    const std::uint8_t page = input.TakeByte();
    const std::string_view filter = input.TakeText(64);
    const std::string_view name = input.TakeRest();

    const std::vector<std::string> patterns = FilterPatterns(filter);
    if (patterns != ReferencePatterns(filter))
        PropertyFailed("filters", "patterns differ for " + Escaped(filter));
    const CCodePage codePage = PickCodePage(page);
    for (const std::string& pattern : patterns) {
        if (MatchesPattern(name, pattern, codePage) != ReferenceMatches(page, name, pattern))
            PropertyFailed("filters", "match differs for name " + Escaped(name) + " and pattern " +
                                          Escaped(pattern));
    }
    return 0;
}

}  // namespace qf::fuzz
