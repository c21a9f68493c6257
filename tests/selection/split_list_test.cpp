/*
 * Checks how SplitList cuts text into items: blanks are kept, a separator ends an item, and the
 * code page decides whether a separator byte is a character of its own.
 */
#include "selection/split_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "selection/filters.h"

namespace qf {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Items = std::vector<std::string>;

TEST(SplitList, ItemsAtSemicolons) {
    // Text after the last separator counts only if there is some, so "a;;" gives "a" and "", not
    // three items.
    const struct {
        std::string_view text;
        Items items;
    } cases[] = {
        {"a;b", {"a", "b"}},  {"a;", {"a"}},           {";a", {"", "a"}},
        {"a;;b", {"a", "", "b"}}, {"a;;", {"a", ""}}, {";", {""}},
        {"", {}},             {"abc", {"abc"}},        {" a ; b ", {" a ", " b "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The stale item must vanish even for empty text, since SplitList replaces the vector's
        // contents.
        Items items{"left over"};
        SplitList(';', c.text, items);
        EXPECT_EQ(items, c.items);
    }
}

TEST(SplitList, DefaultFilterHistoryGivesSixFilters) {
    Items items;
    SplitList(kListSeparator, kDefaultFilterList, items);
    // The six items hold 37 characters; the other six are separators, one after each item,
    // including the last.
    EXPECT_EQ(kDefaultFilterList.size(), 43u);
    EXPECT_THAT(items, ElementsAre("*.htm; *.html", "*.*", "*.aspx", "*.txt", "*.sys", "*.ini"));
}

TEST(SplitList, TrailByteOfDoubleByteCharacterIsNotASeparator) {
    // 0x81 0x3B would be a lead byte and ';' in a set whose trail bytes reach that low.
    const CCodePage page = CCodePage::DoubleByte(0x81, 0xFE, 0x81, 0xFE);
    const std::string text = "a\x81;b;c";
    Items items;
    SplitList(';', text, items, page);
    EXPECT_THAT(items, ElementsAreArray({std::string("a\x81;b"), std::string("c")}));
    // Read as single bytes, the same text splits at both semicolons.
    SplitList(';', text, items, CCodePage::SingleByte());
    EXPECT_THAT(items, ElementsAreArray({std::string("a\x81"), std::string("b"), std::string("c")}));
}

}  // namespace
}  // namespace qf
