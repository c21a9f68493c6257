/*
 * Compares two contents and yields the byte ranges to journal, then merges these into fewer,
 * larger spans for writing. PlanChanges builds ascending ranges, an order that both merging steps
 * depend on, since each looks only at the last entry.
 */
#include "engine/change_ranges.h"

#include <algorithm>
#include <cstring>

namespace qf {
namespace {

// Ranges this close are recorded as one: a range's entry costs 16 bytes.
constexpr std::uint64_t kJoinGap = 32;
// Writes this close are made as one.
constexpr std::uint64_t kWriteGap = 4096;
// Equal blocks are skipped with memcmp; only a differing block is looked at bytewise.
constexpr std::size_t kBlock = 64;

// Gives the shorter length when one content begins with the other.
std::size_t FirstDifference(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    while (i + kBlock <= n && std::memcmp(a.data() + i, b.data() + i, kBlock) == 0) i += kBlock;
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

void AddRange(std::vector<CChangeRange>& ranges, std::uint64_t begin, std::uint64_t end) {
    // After a range over bytes 0 to 9, one beginning at 42 is joined, while one at 43 starts a new
    // entry.
    if (!ranges.empty() && begin <= ranges.back().offset + ranges.back().length + kJoinGap) {
        ranges.back().length = end - ranges.back().offset;
        return;
    }
    ranges.push_back({begin, end - begin});
}

}  // namespace

CChangePlan PlanChanges(std::string_view former, std::string_view fresh) {
    CChangePlan plan;
    if (former.size() != fresh.size()) {
        const std::size_t first = FirstDifference(former, fresh);
        plan.bTail = true;
        // From "abcd" to "ab" the tail is offset 2, length 2: it covers the bytes cut off.
        plan.ranges.push_back({first, std::max(former.size(), fresh.size()) - first});
        return plan;
    }
    const std::size_t n = former.size();
    std::size_t i = 0;
    while (i < n) {
        i += FirstDifference(former.substr(i), fresh.substr(i));
        if (i >= n) break;
        // Byte i is known to differ, so each pass moves forward.
        std::size_t end = i + 1;
        while (end < n && former[end] != fresh[end]) ++end;
        AddRange(plan.ranges, i, end);
        i = end;
    }
    return plan;
}

std::string_view RangeBytes(std::string_view content, const CChangeRange& range) {
    // A tail left by shortening begins at the new content's end and has no bytes there; substr
    // would throw for an offset beyond it.
    if (range.offset >= content.size()) return {};
    return content.substr(range.offset,
                          std::min<std::uint64_t>(range.length, content.size() - range.offset));
}

std::vector<CChangeRange> WriteSpans(const CChangePlan& plan) {
    std::vector<CChangeRange> spans;
    for (const CChangeRange& range : plan.ranges) {
        if (!spans.empty() && range.offset <= spans.back().offset + spans.back().length + kWriteGap) {
            spans.back().length = range.offset + range.length - spans.back().offset;
            continue;
        }
        spans.push_back(range);
    }
    return spans;
}

}  // namespace qf
