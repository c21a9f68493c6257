#pragma once
// The new content of a file about to be written: built whole in memory, or told by the
// former content and its replaced parts.
//
// A large Replace of one text by another need not build its new content at all when
// it is written in place chunk by chunk (shifted_write.h): each chunk's new bytes are
// the former bytes between the replaced parts, moved, and the replacement in each part.
// Taken from the former content right before the chunk is written, they cost a copy
// into memory already had instead of a second content's fresh pages.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/change_ranges.h"

namespace qf {

class CFreshContent {
public:
    // Built: the whole new content.
    explicit CFreshContent(std::string_view whole);
    // Not built: 'former' with each replaced part (SetParts) holding 'replacement' as
    // many times as its new length takes, 'size' bytes in all.
    CFreshContent(std::string_view former, std::string replacement, std::uint64_t size);

    bool Built() const { return m_bBuilt; }
    // The whole content; only when built.
    std::string_view Whole() const { return m_whole; }
    std::uint64_t Size() const { return m_nSize; }

    // The replaced parts of the former content and the new length of each, in order
    // and not overlapping; kept by reference until the content is no longer used.
    // Throws std::bad_alloc when out of memory.
    void SetParts(std::span<const CChangeRange> ranges, std::span<const std::uint64_t> newLengths);
    // New bytes [begin, end) into 'out'. An unbuilt content reads the former content,
    // so the former bytes it needs must still be in place.
    void Copy(std::uint64_t begin, std::uint64_t end, char* out) const;
    std::uint64_t Hash() const;
    // Builds the content into 'room' (resized); false when out of memory.
    template <typename Buffer>
    bool BuildInto(Buffer& room) {
        if (m_bBuilt) return true;
        if (!room.Resize(m_nSize)) return false;
        Copy(0, m_nSize, room.data());
        m_whole = room.view();
        m_bBuilt = true;
        return true;
    }

private:
    // Calls 'piece' with the new bytes [begin, end) in order, as views of the former
    // content and of the replacement.
    template <typename Fn>
    void ForEachPiece(std::uint64_t begin, std::uint64_t end, Fn piece) const;

    std::string_view m_whole;
    std::string_view m_former;
    std::string m_replacement;
    std::uint64_t m_nSize = 0;
    bool m_bBuilt = true;
    std::span<const CChangeRange> m_ranges;
    std::span<const std::uint64_t> m_newLengths;
    std::vector<std::uint64_t> m_newAt;  // where each part lies in the new content
};

}  // namespace qf
