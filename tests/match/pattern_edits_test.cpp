// A Replace criterion with options, on exact bytes: patterns, any case, whole words,
// line breaks of both kinds, bytes that are not UTF-8, and UTF-16 text.

#include <string>

#include <gtest/gtest.h>

#include "engine/content_edits.h"

namespace qf {
namespace {

// Runs Replace criteria over short byte strings and compares the outcome byte for byte. Most tests
// pass CCase rows to RunCases, which builds an EditCriterion, sends it through Apply to
// ApplyCriterion and checks both the returned result and the output buffer. Cases that no row can
// express, such as undecodable text or contents of megabytes, call Apply themselves. The three
// flags of the options below stand for a pattern, case kept and whole words, in that order.
constexpr CMatchOptions kPattern{true, true, false};
// All three flags off is not the same as CMatchOptions{}: with these options "A\r\nB" also matches
// "a\nb", while under the defaults a CR LF in the text matches only a CR LF.
constexpr CMatchOptions kAnyCase{false, false, false};
constexpr CMatchOptions kWord{false, true, true};
constexpr CMatchOptions kWordAnyCase{false, false, true};
constexpr CMatchOptions kPatternAnyCase{true, false, false};
constexpr CMatchOptions kPatternWord{true, true, true};

// Because an empty result stands for Unchanged, a row cannot expect a replacement that leaves
// nothing. lineBreaks stays last so that rows may omit it.
struct CCase {
    const char* name;
    CMatchOptions options;
    std::string text, replacement, content, result;  // result "" : unchanged
    LineBreaks lineBreaks = LineBreaks::CrLf;
};

std::string Apply(const EditCriterion& criterion, std::string_view content, LineBreaks lineBreaks,
                  CriterionResult& result) {
    CByteBuffer out;
    // The marker shows whether the buffer was written: an Unchanged or Undecodable outcome has to
    // leave it in place, which an empty buffer could not prove.
    out.Assign("untouched");
    result = ApplyCriterion(criterion, content, out, lineBreaks);
    return std::string(out.view());
}

void RunCases(std::initializer_list<CCase> cases) {
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        const EditCriterion criterion(CriterionKind::Replace, c.text, c.replacement, c.options);
        CriterionResult result;
        const std::string out = Apply(criterion, c.content, c.lineBreaks, result);
        if (c.result.empty()) {
            EXPECT_EQ(result, CriterionResult::Unchanged);
            EXPECT_EQ(out, "untouched");
        } else {
            EXPECT_EQ(result, CriterionResult::Changed);
            EXPECT_EQ(out, c.result);
        }
    }
}

// A reference ends where its number ends, so "$1-2027" needs no braces but "${1}2" does: without
// them the 2 could be read as part of the number. "$$" gives one dollar, and a dollar that starts
// no valid reference is kept as typed. A group that took no part gives nothing, so "ac" becomes
// "<>". In the last row every "a" matches, yet the bytes come out equal and the result is
// Unchanged.
TEST(PatternEdits, GroupsAndReplacementReferences) {
    RunCases({
        {"optional letter", kPattern, "colou?r", "color", "colour color colr", "color color colr"},
        {"numbered group", kPattern, "Copyright (\\d{4})", "Copyright $1-2027",
         "Copyright 2019 Ann\n", "Copyright 2019-2027 Ann\n"},
        {"two groups swapped", kPattern, "(\\w+)@(\\w+)\\.com", "$2 at $1",
         "mail ann@example.com now", "mail example at ann now"},
        {"named group", kPattern, "(?P<year>\\d{4})-(?P<month>\\d\\d)", "${month}/${year}",
         "on 2024-05.", "on 05/2024."},
        {"braced number then digit", kPattern, "(a)", "${1}2", "xax", "xa2x"},
        {"whole match", kPattern, "b+", "[$0]", "abbbc", "a[bbb]c"},
        {"dollar sign", kPattern, "cost", "$$5", "cost: cost", "$5: $5"},
        {"dollar before other bytes", kPattern, "x", "$a ${ $ {1}", "x", "$a ${ $ {1}"},
        {"dollar at the end", kPattern, "x", "y$", "x", "y$"},
        {"group that took no part", kPattern, "a(b)?c", "<$1>", "ac abc", "<> <b>"},
        {"no match", kPattern, "z+", "y", "abc", ""},
        {"replaced by itself", kPattern, "a", "a", "banana", ""},
    });
}

// For x* on "axb": an empty match at 0 gives "-", "a" is copied, "x" becomes "-", the empty match
// at 2 is dropped because a match just ended there, "b" is copied and the end gives the last "-".
// A line start after the final line break does not count, so "one\ntwo\n" gets two quotes,
// although empty content gets one. Empty matches fall between characters, never between the two
// bytes of one.
TEST(PatternEdits, EmptyMatchesAreReplacedOncePerPosition) {
    RunCases({
        {"star between every character", kPattern, "x*", "-", "abc", "-a-b-c-"},
        {"not again where a match ended", kPattern, "x*", "-", "axb", "-a-b-"},
        {"empty pattern", kPattern, "", "|", "ab", "|a|b|"},
        {"quote every line", kPattern, "^", "> ", "one\ntwo\n", "> one\n> two\n"},
        {"quote every line, CR LF", kPattern, "^", "> ", "one\r\ntwo\r\n", "> one\r\n> two\r\n"},
        {"quote a last line without a break", kPattern, "^", "> ", "one\ntwo", "> one\n> two"},
        {"quote empty lines", kPattern, "^", "> ", "\n\nx\n", "> \n> \n> x\n"},
        {"empty content", kPattern, "^", "> ", "", "> "},
        {"never inside a character", kPattern, "x*", "-", "\xC3\xA9", "-\xC3\xA9-"},
    });
}

// A CR LF counts as one line break: "$" matches before the CR, "." stops there, and \n in a
// pattern takes both bytes, so joining "1,\r\n2" leaves no stray CR. A group still returns the
// bytes it matched, CR included. With LineBreaks::File the line breaks of the replacement follow
// the content; under the default CrLf they are written as given.
TEST(PatternEdits, AnchorsAndLineBreaksOfBothKinds) {
    RunCases({
        {"end of every line, LF", kPattern, "$", ";", "a\nb\n", "a;\nb;\n"},
        {"end of every line, CR LF", kPattern, "$", ";", "a\r\nb\r\n", "a;\r\nb;\r\n"},
        {"end of a mixed file", kPattern, "$", ";", "a\r\nb\nc", "a;\r\nb;\nc;"},
        {"trailing blanks, CR LF", kPattern, "[ \\t]+$", "", "a  \r\nb\t\r\n", "a\r\nb\r\n"},
        {"whole line", kPattern, "^b$", "B", "a\r\nb\r\nbb\r\n", "a\r\nB\r\nbb\r\n"},
        {"dot stops at LF", kPattern, "a.*", "X", "abc\ndef abc", "X\ndef X"},
        {"dot stops at CR LF", kPattern, "a.*", "X", "abc\r\nabc\r\n", "X\r\nX\r\n"},
        {"lone CR is no line break", kPattern, "a.c", "X", "a\rc", "X"},
        {"\\n matches LF", kPattern, "a\\nb", "X", "a\nb", "X"},
        {"\\n matches CR LF whole", kPattern, "a\\nb", "X", "a\r\nb a\nb", "X X"},
        {"join lines, CR LF", kPattern, ",\\n", ", ", "1,\r\n2,\r\n3\r\n", "1, 2, 3\r\n"},
        {"group across CR LF keeps its bytes", kPattern, "(a\\nb)", "[$1]", "a\r\nb",
         "[a\r\nb]"},
        {"typed line break in a pattern", kPattern, "a\r\nb", "X", "a\nb a\r\nb", "X X"},
        {"CR LF replacement kept under the CR LF choice", kPattern, "-", "\r\n", "a-b\nc\n",
         "a\r\nb\nc\n"},
        {"CR LF replacement follows an LF file", kPattern, "-", "\r\n", "a-b\nc\n", "a\nb\nc\n",
         LineBreaks::File},
        {"CR LF replacement follows a CR LF file", kPattern, "-", "\r\n", "a-b\r\nc\r\n",
         "a\r\nb\r\nc\r\n", LineBreaks::File},
        {"plain any case across a line break", kAnyCase, "A\r\nB", "x", "a\nb a\r\nb", "x x"},
    });
}

// Case folds one character to one character, so ß matches ẞ but not SS. The lengths in bytes may
// still differ: the Kelvin sign takes three bytes where k takes one, so the end of a match cannot
// be computed from the length of the text. "@" and "`" differ by the same bit as a letter's two
// cases and must not match. In "AAAAB" the candidates at 0 and 1 fail and the one at 2 matches,
// giving "AAx".
TEST(PatternEdits, AnyCaseFoldsUnicodeInUtf8) {
    RunCases({
        {"ASCII", kAnyCase, "todo", "DONE", "TODO Todo todo", "DONE DONE DONE"},
        {"pattern", kPatternAnyCase, "t[o]do", "x", "ToDo", "x"},
        {"sharp s and its capital", kAnyCase, "straße", "street", "STRAẞE Straße",
         "street street"},
        {"sharp s is not two letters", kAnyCase, "straße", "street", "STRASSE", ""},
        {"Greek sigma in all three forms", kAnyCase, "σ", "s", "Σσς", "sss"},
        {"Greek word", kAnyCase, "ΑΛΦΑ", "alpha", "άλφα αλφα", "άλφα alpha"},
        {"dotted capital I matches itself only", kAnyCase, "İ", "I", "İi", "Ii"},
        {"dotless i matches itself only", kAnyCase, "ı", "i", "ıI", "iI"},
        {"Cyrillic", kAnyCase, "привет", "hi", "ПРИВЕТ", "hi"},
        {"case kept when asked", kPattern, "todo", "x", "TODO", ""},
        {"Kelvin sign is a k", kAnyCase, "kilo", "x", "\xE2\x84\xAAILO Kilo kiLO", "x x x"},
        {"long s is an s", kAnyCase, "sun", "x", "\xC5\xBFun SUN", "x x"},
        {"letters next to other bytes", kAnyCase, "a@b", "x", "A@B a`b A@b\xFF", "x a`b x\xFF"},
        {"long text over many blocks", kAnyCase, "needle",
         "N", std::string(40, '.') + "nEEdle" + std::string(40, '.') + "NEEDLE",
         std::string(40, '.') + "N" + std::string(40, '.') + "N"},
        {"overlapping candidates", kAnyCase, "aab", "x", "AAAAB aaab", "AAx ax"},
    });
}

// A match is refused when a letter, mark, digit or underscore touches either end, judged by whole
// characters and not by bytes. A refused candidate must not end the search: in "aab ab" the one at
// 1 follows an "a", and the one at 4 is replaced. The literals in the last row are split because a
// hex escape would otherwise take "ab" as more digits.
TEST(PatternEdits, WholeWordsUseUnicodeLettersMarksAndDigits) {
    RunCases({
        {"between spaces", kWord, "foo", "bar", "foo foobar barfoo foo_ foo.", "bar foobar barfoo foo_ bar."},
        {"accented letter after", kWord, "caf", "x", "café caf", "café x"},
        {"accented letter before", kWord, "té", "x", "été té", "été x"},
        {"combining mark after", kWord, "cafe", "x", "cafe\xCC\x81 cafe", "cafe\xCC\x81 x"},
        {"digits count as word", kWord, "v2", "x", "v20 v2 3v2", "v20 x 3v2"},
        {"Arabic-Indic digit", kWord, "a", "x", "a\xD9\xA3 a", "a\xD9\xA3 x"},
        {"at start and end", kWord, "ab", "x", "ab", "x"},
        {"any case", kWordAnyCase, "foo", "x", "FOO Foobar", "x Foobar"},
        {"pattern word", kPatternWord, "\\d+", "N", "a1 22 3b 4", "a1 N 3b N"},
        {"later candidate found after a refused one", kWord, "ab", "x", "aab ab", "aab x"},
        {"byte that is not UTF-8 is no letter", kWord, "ab", "x", "\xFF" "ab\xFE", "\xFF" "x\xFE"},
    });
}

// Stray bytes are copied through unchanged and do not hide a match beside them: after the cut-off
// "\xE2\x82" the "z" is still found. "." matches whole characters only, so it refuses "\xFF",
// while \C takes any single byte.
TEST(PatternEdits, BytesThatAreNotUtf8AreKept) {
    RunCases({
        {"around a match", kPattern, "b+", "X", "\xFF" "abb\xC3" "c\x80", "\xFF" "aX\xC3" "c\x80"},
        {"any case around", kAnyCase, "abc", "x", "\xE9" "ABC\xE9", "\xE9" "x\xE9"},
        {"dot never takes one", kPattern, "a.b", "X", "a\xFF" "b a-b", "a\xFF" "b X"},
        {"any byte takes one", kPattern, "a\\Cb", "X", "a\xFF" "b", "X"},
        {"inside a group", kPattern, "<(\\C*?)>", "[$1]", "<\xFF\xFE>", "[\xFF\xFE]"},
        {"truncated character before a match", kPattern, "z", "Z", "\xE2\x82" "z", "\xE2\x82" "Z"},
    });
}

// UTF-16 text is matched on its characters and written back in its own byte order.
TEST(PatternEdits, Utf16TextIsMatchedOnItsCharacters) {
    // The lengths are passed explicitly because the text holds zero bytes, at which a plain C
    // string would end: eight UTF-16 units make 16 bytes after the two of the byte order mark.
    const std::string le = std::string("\xFF\xFE", 2) + std::string("c\0o\0l\0o\0u\0r\0\r\0\n\0", 16);
    const std::string leDone = std::string("\xFF\xFE", 2) + std::string("c\0o\0l\0o\0r\0\r\0\n\0", 14);
    const std::string be = std::string("\xFE\xFF", 2) + std::string("\0T\0o\0d\0o\x03\xA3", 10);
    const std::string beDone = std::string("\xFE\xFF", 2) + std::string("\0x\x03\xC3", 4);
    RunCases({
        {"little-endian pattern", kPattern, "colou?r", "color", le, leDone},
        {"big-endian any case, Greek", kAnyCase, "todoς", "xσ", be, beDone},
        {"little-endian line end", kPattern, "r$", "R", le,
         std::string("\xFF\xFE", 2) + std::string("c\0o\0l\0o\0u\0R\0\r\0\n\0", 16)},
    });

    // A lone surrogate would not come back: the file stays as it was and says why.
    const std::string lone = std::string("\xFF\xFE", 2) + std::string("a\0\x00\xD8", 4);
    CriterionResult result;
    // The "a" is there to be matched, but D800 has no second half, so the whole content is refused
    // rather than replaced in part.
    EXPECT_EQ(Apply({CriterionKind::Replace, "a", "b", kPattern}, lone, LineBreaks::CrLf, result),
              "untouched");
    EXPECT_EQ(result, CriterionResult::Undecodable);
}

// A pattern that backtracking engines take exponential time over finishes in one pass;
// the content is large enough that an exponential engine would never return.
TEST(PatternEdits, NestedRepetitionsFinish) {
    const std::string content(1 << 20, 'a');
    // Only the first pattern can match here. The other three each need a letter that the content
    // lacks, so they may be settled without a search, while the first has to go through all
    // 1,048,576 letters.
    for (const char* pattern : {"(a+)+$", "(a|aa)+b", "(.*)*x", "(x+x+)+y"}) {
        SCOPED_TRACE(pattern);
        CriterionResult result;
        const std::string out =
            Apply({CriterionKind::Replace, pattern, "!", kPattern}, content, LineBreaks::CrLf, result);
        // The string_view compares characters; comparing the two pointers would compare addresses.
        if (std::string_view(pattern) == "(a+)+$") {
            EXPECT_EQ(result, CriterionResult::Changed);
            EXPECT_EQ(out, "!");
        } else {
            EXPECT_EQ(result, CriterionResult::Unchanged);
        }
    }
}

// A content is searched only when it holds the texts every match holds; those texts are
// found in any case and across both kinds of line break, and a character beyond ASCII
// that folds to one of their letters counts.
TEST(PatternEdits, ContentsWithoutTheRequiredTextsAreLeftUnsearched) {
    // The check for required texts may let through a content without a match, but must never hold
    // back one with a match, or the edit would be lost silently. So "foo\\d|bar\\d" is satisfied
    // by either text, and a Kelvin sign counts as the k of "kilo".
    RunCases({
        {"required text absent", kPattern, "(x+x+)+y", "!", std::string(1000, 'x'), ""},
        {"either branch", kPattern, "foo\\d|bar\\d", "!", "a bar1", "a !"},
        {"required text in another case", kPatternAnyCase, "kilo\\d", "!", "KILO5", "!"},
        {"Kelvin sign for k", kPatternAnyCase, "kilo\\d", "!", "\xE2\x84\xAAILO5", "!"},
        {"long s for s", kPatternAnyCase, "sun\\d", "!", "\xC5\xBFUN5", "!"},
        {"letter beyond ASCII in another case", kPatternAnyCase, "caf\xC3\xA9\\d", "!",
         "CAF\xC3\x89" "1", "!"},
        {"line break across CR LF", kPattern, "a\\nb+", "!", "a\r\nbb", "!"},
        {"case kept: other case is no match", kPattern, "kilo\\d", "!", "KILO5", ""},
    });
}

// A large content is searched from both ends of its middle at once; the result is the
// one a single pass from the start gives, wherever the middle falls.
TEST(PatternEdits, LargeContentsGiveTheBytesOfOnePass) {
    // Appends whole units only, so the result may run past size by less than one unit. The unit
    // must not be empty, or the loop would not end.
    const auto repeat = [](std::string_view unit, std::size_t size) {
        std::string out;
        while (out.size() < size) out += unit;
        return out;
    };
    const std::size_t size = std::size_t{9} << 20;
    struct CLarge {
        const char* name;
        CMatchOptions options;
        std::string text, replacement, unit, replacedUnit;
    };
    const CLarge cases[] = {
        {"groups, the middle inside a match", kPattern, "(\\w+)@(\\w+)\\.com", "$2 at $1",
         "ann@example.com, ", "example at ann, "},
        {"empty matches at line starts", kPattern, "^", "> ", "line\n", "> line\n"},
        {"CR LF lines", kPattern, "d$", "D", "word\r\n", "worD\r\n"},
        {"whole words", kPatternWord, "ab", "X", "ab abc cab ab ", "X abc cab X "},
        {"literal template", kPattern, "colou?r", "hue", "colour color col ", "hue hue col "},
    };
    for (const CLarge& c : cases) {
        SCOPED_TRACE(c.name);
        CriterionResult result;
        const std::string content = repeat(c.unit, size);
        // This divides exactly. For "line\n", 9,437,184 bytes are rounded up to 1,887,437 units,
        // and the expected text is built from the same number of replaced units.
        const std::size_t units = content.size() / c.unit.size();
        const std::string out =
            Apply({CriterionKind::Replace, c.text, c.replacement, c.options}, content,
                  LineBreaks::File, result);
        EXPECT_EQ(result, CriterionResult::Changed);
        // Comparing inside EXPECT_TRUE keeps a failure from printing megabytes of both strings.
        EXPECT_TRUE(out == repeat(c.replacedUnit, units * c.replacedUnit.size()))
            << "the result differs from the unit replaced " << units << " times";
    }
    // One match across the middle, and matches that never meet the helper's: pairs of
    // 'a' taken from the start, where the middle falls on an odd offset.
    CriterionResult result;
    // If the two halves were joined without merging the match that spans them, this would give
    // "b--b".
    std::string content = "b" + std::string(size, 'a') + "b";
    EXPECT_EQ(Apply({CriterionKind::Replace, "a+", "-", kPattern}, content, LineBreaks::CrLf,
                    result),
              "b-b");
    // 9,437,187 letters make 4,718,593 pairs and one left over. Pairs counted from the start begin
    // at even offsets; a search begun at the odd middle stays one letter out of step to the end,
    // so none of its matches may be used.
    content = std::string(size + 3, 'a');
    std::string expected;
    for (std::size_t i = 0; i < (size + 3) / 2; ++i) expected += 'X';
    expected += 'a';
    EXPECT_TRUE(Apply({CriterionKind::Replace, "aa", "X", kPattern}, content, LineBreaks::CrLf,
                      result) == expected);
}

// Criteria without options keep the byte-for-byte path.
TEST(PatternEdits, PlainCriterionIsByteForByte) {
    // A dollar has a meaning only in the replacement of a pattern; the last row shows that merely
    // giving options does not change that.
    RunCases({
        {"metacharacters are literal", CMatchOptions{}, "a.c", "X", "abc a.c", "abc X"},
        {"CR LF text is not an LF", CMatchOptions{}, "a\r\nb", "X", "a\nb", ""},
        {"dollar in the replacement is literal", CMatchOptions{}, "a", "$0", "a", "$0"},
        {"plain any case keeps dollar", kAnyCase, "a", "$0", "A", "$0"},
    });
}

}  // namespace
}  // namespace qf
