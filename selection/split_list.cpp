/*
 * Cuts a text into items at a one-byte separator, searching character by character in a
 * double-byte code page.
 */
#include "selection/split_list.h"

namespace qf {
namespace {

std::size_t FindSeparator(char separator, std::string_view text, const CCodePage& codePage) {
    if (!codePage.IsDoubleByte()) return text.find(separator);
    for (std::size_t pos = 0; pos < text.size(); pos += codePage.CharLength(text, pos))
        if (text[pos] == separator) return pos;
    return std::string_view::npos;
}

}  // namespace

void SplitList(char separator, std::string_view text, std::vector<std::string>& items,
               const CCodePage& codePage) {
    // Emptied before 'text' is read, so 'text' must not view a string held in 'items'.
    items.clear();
    std::string_view rest = text;
    while (!rest.empty()) {
        const auto at = FindSeparator(separator, rest, codePage);
        if (at == std::string_view::npos) {
            items.emplace_back(rest);
            break;
        }
        // With ';', "a;;b;" gives "a", "" and "b".
        items.emplace_back(rest.substr(0, at));
        rest.remove_prefix(at + 1);
    }
}

}  // namespace qf
