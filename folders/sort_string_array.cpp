#include "folders/sort_string_array.h"

#include <algorithm>
#include <utility>

#include "platform/ascii_case.h"

namespace qf {
namespace {

unsigned char FoldAscii(char c) { return static_cast<unsigned char>(AsciiLower(c)); }

}  // namespace

int CompareNoCase(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const unsigned char x = FoldAscii(a[i]);
        const unsigned char y = FoldAscii(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

// A stable sort gives the order of repeated neighbour swaps that never swap equal
// texts, without their quadratic cost on folders that hold thousands of subfolders.
void CSortStringArray::SortNoCase() {
    std::stable_sort(begin(), end(), [](const std::string& a, const std::string& b) {
        return CompareNoCase(a, b) < 0;
    });
}

bool CSortStringArray::SwapIfAfter(std::size_t position) {
    if (position + 1 >= size()) return false;
    std::string& first = (*this)[position];
    std::string& second = (*this)[position + 1];
    if (CompareNoCase(first, second) <= 0) return false;
    std::swap(first, second);
    return true;
}

}  // namespace qf
