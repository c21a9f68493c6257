// What is told when a criterion's pattern or replacement cannot be used.

#include <string>

#include <gtest/gtest.h>

#include "match/matcher.h"

namespace qf {
namespace {

// The first flag is true here and false in both sets of options under which "(a" is taken
// literally.
constexpr CMatchOptions kPattern{true, true, false};

// Positions count characters from 1, not bytes: in "é**" the "é" takes two bytes, yet the fault is
// at character 2. In a replacement "$$" is a literal dollar, so "$$2" asks for no group 2. The
// pattern with two \pL{1000} is well formed and fails only by its compiled size, hence a status of
// its own.
TEST(PatternCheck, MessagesNamePositionAndReason) {
    using Status = CPatternCheck::Status;
    const struct {
        std::string text, replacement;
        Status status;
        std::string message;
    } cases[] = {
        {"colou?r", "$0", Status::Ok, ""},
        {"(a", "", Status::InvalidPattern,
         "The pattern is not valid at character 1: missing ): (a"},
        {"ab[c", "", Status::InvalidPattern,
         "The pattern is not valid at character 3: missing ]: [c"},
        {"x(?=y)", "", Status::InvalidPattern,
         "The pattern is not valid at character 2: invalid perl operator: (?="},
        {"(a)\\1", "", Status::InvalidPattern,
         "The pattern is not valid at character 4: invalid escape sequence: \\1"},
        {"é**", "", Status::InvalidPattern,
         "The pattern is not valid at character 2: bad repetition operator: **"},
        {"(a)", "x$2", Status::UnknownGroup,
         "The replacement is not valid at character 2: the pattern has no group $2"},
        {"(?P<y>a)", "é${m}", Status::UnknownGroup,
         "The replacement is not valid at character 2: the pattern has no group ${m}"},
        {"(a)", "$$2 $1 ${1}", Status::Ok, ""},
        {"\\pL{1000}\\pL{1000}", "", Status::TooLarge,
         "The pattern is too large to be matched within the memory it may use: pattern too "
         "large - compile failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " / " + c.replacement);
        const CPatternCheck check = CheckMatch(c.text, c.replacement, kPattern);
        EXPECT_EQ(check.status, c.status);
        EXPECT_EQ(check.strMessage, c.message);
    }
}

TEST(PatternCheck, PlainTextsWithOptionsAreLiteral) {
    for (const CMatchOptions options : {CMatchOptions{false, false, false}, CMatchOptions{false, true, true}}) {
        // "$9" names a group that does not exist, but without a pattern the replacement is literal
        // too, so there is no group to miss.
        EXPECT_TRUE(CheckMatch("(a", "$9", options).IsOk());
        EXPECT_TRUE(CheckMatch("a[b]*", "${x}", options).IsOk());
    }
    // A literal text must still be valid UTF-8, and the byte 0xFF never occurs in that. This
    // message names no position.
    const CPatternCheck check = CheckMatch("a\xFF", "", CMatchOptions{false, false, false});
    EXPECT_EQ(check.status, CPatternCheck::Status::InvalidPattern);
    EXPECT_EQ(check.strMessage, "The text cannot be searched for: invalid UTF-8");
}

// The same criterion asked for twice by a thread is compiled once.
TEST(PatternCheck, SharedMatcherIsCompiledOnce) {
    const auto first = SharedMatcher("a+", "b", kPattern);
    const auto second = SharedMatcher("a+", "b", kPattern);
    // Two null results would compare equal below, so the first is checked before the comparison.
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first.get(), second.get());
    // The replacement belongs to what identifies a matcher. 'first' is still held here, so another
    // matcher cannot have taken over its address.
    EXPECT_NE(SharedMatcher("a+", "c", kPattern).get(), first.get());
    // A pattern that does not compile gives null, not a matcher that fails later.
    EXPECT_EQ(SharedMatcher("(a", "", kPattern), nullptr);
}

}  // namespace
}  // namespace qf
