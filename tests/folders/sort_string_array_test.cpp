/*
 * Pins down how an array of names is sorted without regard to case, and when two neighbours change
 * places. Both tests run a table of cases, each on a copy of its input because the calls work in
 * place. The same rule shows in both: bytes are compared with letters folded, and texts equal but
 * for case stay in the order they came in.
 */
#include "folders/sort_string_array.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qf {
namespace {

// The direction of the folding matters for the bytes between "Z" and "a": "[" is 0x5B, so it sorts
// before "a" (0x61) but would sort after "A" (0x41).
TEST(SortNoCase, OrdersFoldedBytesShorterFirstAndKeepsEqualsInOrder) {
    const struct {
        const char* name;
        CSortStringArray input;
        CSortStringArray sorted;
    } cases[] = {
        {"empty", {}, {}},
        {"one", {"x"}, {"x"}},
        {"letters fold, punctuation by its byte", {"beta", "Alpha", "_tmp"}, {"_tmp", "Alpha", "beta"}},
        {"hidden folders first", {"zeta", ".git", ".Cache"}, {".Cache", ".git", "zeta"}},
        {"a beginning sorts before the longer text", {"abc", "AB", "a"}, {"a", "AB", "abc"}},
        {"equal but for case keeps the listing order", {"Beta", "alpha", "beta", "BETA"},
         {"alpha", "Beta", "beta", "BETA"}},
        {"bytes above 127 after ASCII, unsigned", {"\xc3\xa9t\xc3\xa9", "zoo", "Zebra"},
         {"Zebra", "zoo", "\xc3\xa9t\xc3\xa9"}},
        {"letters fold to lower case, so [ comes before them", {"b", "[x", "A"}, {"[x", "A", "b"}},
        {"digits before letters", {"b2", "B10", "a"}, {"a", "B10", "b2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSortStringArray array = c.input;
        array.SortNoCase();
        EXPECT_EQ(array, c.sorted);
    }
}

TEST(SwapIfAfter, SwapsOnlyWhenTheFirstSortsAfterTheSecond) {
    const struct {
        const char* name;
        CSortStringArray input;
        // Index of the first of the pair; the second is at position + 1. In an array of two,
        // position 1 has no partner, so the call returns false and changes nothing.
        std::size_t position;
        bool swapped;
        CSortStringArray after;
    } cases[] = {
        {"after", {"beta", "Alpha"}, 0, true, {"Alpha", "beta"}},
        {"before", {"Alpha", "beta"}, 0, false, {"Alpha", "beta"}},
        {"equal but for case", {"beta", "Beta"}, 0, false, {"beta", "Beta"}},
        {"second pair", {"a", "c", "B"}, 1, true, {"a", "B", "c"}},
        {"last position has no neighbour", {"b", "a"}, 1, false, {"b", "a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSortStringArray array = c.input;
        EXPECT_EQ(array.SwapIfAfter(c.position), c.swapped);
        EXPECT_EQ(array, c.after);
    }
}

}  // namespace
}  // namespace qf
