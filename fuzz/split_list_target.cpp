#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_targets.h"
#include "selection/split_list.h"

namespace qf::fuzz {
namespace {

// The rules step by step: every separator on a character boundary ends an item; the
// rest after the last separator is an item unless it is empty.
std::vector<std::string> ReferenceSplit(std::uint8_t page, char separator, std::string_view text) {
    std::vector<std::string> items;
    std::string item;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t length = ReferenceCharLength(page, text, pos);
        if (length == 1 && text[pos] == separator) {
            items.push_back(item);
            item.clear();
        } else {
            item.append(text.substr(pos, length));
        }
        pos += length;
    }
    if (!item.empty()) items.push_back(item);
    return items;
}

}  // namespace

int FuzzSplitList(const std::uint8_t* data, std::size_t size) {
    CFuzzInput input(data, size);
    const std::uint8_t page = input.TakeByte();
    const char separator = input.TakeByte() % 2 ? kListSeparator : ';';
    const std::string_view text = input.TakeRest();

    std::vector<std::string> items = {"left over"};
    SplitList(separator, text, items, PickCodePage(page));
    if (items != ReferenceSplit(page, separator, text))
        PropertyFailed("split_list", "items differ for " + Escaped(text));
    return 0;
}

}  // namespace qf::fuzz
