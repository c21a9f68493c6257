#pragma once
// A string array that sorts its texts without regard to letter case, as the folder
// tree orders sibling folders.

#include <string>
#include <string_view>
#include <vector>

namespace qf {

// Orders two texts with A-Z folded to a-z and the bytes then compared as unsigned
// values; a text that is the beginning of another sorts first. Negative, 0 or positive.
int CompareNoCase(std::string_view a, std::string_view b);

class CSortStringArray : public std::vector<std::string> {
public:
    using std::vector<std::string>::vector;

    // Sorts ascending by CompareNoCase. Texts that compare equal keep their order.
    void SortNoCase();
    // Swaps the texts at 'position' and 'position' + 1 when the first sorts after the
    // second; true when it swapped.
    bool SwapIfAfter(std::size_t position);
};

}  // namespace qf
