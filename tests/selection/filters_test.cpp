/*
 * Checks the two halves of file selection by name: a filter text is split into patterns, and each
 * name is then compared with a pattern under a code page. The code page decides where a character
 * ends, which matters both for "?" and for ignoring case.
 */
#include "selection/filters.h"

#include <gtest/gtest.h>

namespace qf {
namespace {

using Patterns = std::vector<std::string>;

// In "*.a,; *.b" the comma ends "*.a", the semicolon right after it yields an empty pattern, and
// the space before "*.b" is dropped. A separator at the end adds no pattern, while one at the
// start does.
TEST(FilterPatterns, SeparatorsAndSpaces) {
    const struct {
        std::string_view filter;
        Patterns patterns;
    } cases[] = {
        {"*.htm; *.html", {"*.htm", "*.html"}},
        {"*.htm,*.txt", {"*.htm", "*.txt"}},
        {"*.htm, *.txt", {"*.htm", "*.txt"}},
        {"*.txt;", {"*.txt"}},
        {"*.htm;  *.txt", {"*.htm", " *.txt"}},  // only the first space goes
        {"*.htm ;*.txt", {"*.htm ", "*.txt"}},
        {";*.txt", {"", "*.txt"}},
        {"", {""}},
        {"*.htm;*.htm", {"*.htm", "*.htm"}},
        {"*.a,; *.b", {"*.a", "", "*.b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(FilterPatterns(c.filter), c.patterns);
    }
}

// "*.*" matches README although it has no dot, and an empty pattern matches no file name.
TEST(MatchesPattern, Wildcards) {
    const struct {
        std::string_view name, pattern;
        bool matches;
    } cases[] = {
        {"README", "*.*", true},
        {"Page.HTM", "*.htm", true},
        {"a.html", "*.htm", false},
        {"a.htm", "*.html", false},
        {"a.htm", "", false},
        {"", "*", true},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"abc", "?", false},
        {"a.b.c", "*.c", true},
        {"a.b.c", "*.b", false},
        {"xaaab", "*a*b", true},
        {"abcabd", "*abd", true},
        {"note.txt", "NOTE.*", true},
        {"sub", "s*b*", true},
        {"Ärger.txt", "?rger.txt", true},  // one UTF-8 character for "?"
    };
    const CCodePage utf8 = CCodePage::Utf8();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " ~ " + std::string(c.pattern));
        EXPECT_EQ(MatchesPattern(c.name, c.pattern, utf8), c.matches);
    }
}

TEST(MatchesPattern, DoubleByteCharacterIsOneCharacterAndKeepsItsCase) {
    const CCodePage sjis = CCodePage::FromCodesetName("SHIFT_JIS");
    // 0x83 0x41 is one character whose trail byte is the letter 'A'.
    EXPECT_TRUE(MatchesPattern("\x83\x41.txt", "?.txt", sjis));
    // The trail bytes 0x61 and 0x41 are 'a' and 'A' when taken singly, so folding case byte by
    // byte would wrongly make these two characters equal.
    EXPECT_FALSE(MatchesPattern("\x83\x61.txt", "\x83\x41.txt", sjis));
    EXPECT_TRUE(MatchesPattern("\x83\x41.TXT", "\x83\x41.txt", sjis));
}

}  // namespace
}  // namespace qf
