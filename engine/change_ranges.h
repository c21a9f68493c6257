#pragma once
// Which bytes of a file an edit really changes.
//
// When the new content has the length of the former one, the changes are the byte
// ranges where the two differ (ranges closer than a few bytes count as one, since a
// range costs more to record than a few equal bytes). Otherwise everything from the
// first differing byte to the end changes: one tail range. Only these ranges are
// journaled and written.

#include <cstdint>
#include <string_view>
#include <vector>

namespace qf {

struct CChangeRange {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

struct CChangePlan {
    // In ascending order, not overlapping. For a tail, one range from the first
    // differing byte to the end of the longer content.
    std::vector<CChangeRange> ranges;
    bool bTail = false;
    // A shifted plan (shifted_write.h): the ranges are the replaced parts of the former
    // content, newLengths[i] the length of what took the place of ranges[i], and the
    // bytes between them moved by what the ranges before them grew or shrank.
    bool bShifted = false;
    std::vector<std::uint64_t> newLengths;
    std::uint64_t nShiftChunk = 0;  // the bytes a shifted write writes at a time
};

// The plan that turns 'former' into 'fresh'. Throws std::bad_alloc when out of memory.
CChangePlan PlanChanges(std::string_view former, std::string_view fresh);

// The part of 'content' that a range covers (cut at the content's end).
std::string_view RangeBytes(std::string_view content, const CChangeRange& range);

// The ranges to write for a plan: its ranges joined across gaps of up to a page, so
// that a scattered same-length edit costs one write per region, not one per byte run.
// Writing the equal bytes between two ranges again changes nothing.
std::vector<CChangeRange> WriteSpans(const CChangePlan& plan);

}  // namespace qf
