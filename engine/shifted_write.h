#pragma once
// Large edits whose bytes move, written in place without copying the former bytes
// from the first change to the end into the ledger.
//
// A Replace that grows or shrinks a large file moves every byte after its first
// match; a tail record would keep all of them. A shifted record keeps only the
// replaced parts (CHunkLog): every byte between them is still in the file after the
// write, moved by what the parts before it grew or shrank. The write goes chunk by
// chunk in the one order that keeps the former content rebuildable at every moment:
// from the new end backwards when no byte moves back (a growing content), from the
// first change forwards when no byte moves ahead (a shrinking one). Before a chunk is
// written, the former bytes it covers go to one of the record's two slots, with a
// sequence number that only rises.
//
// So, at any moment, the slot with the highest number names one chunk that may be
// half written; the chunks before it in the writing order hold new bytes, those after
// it former ones. The former content is then: the file's own bytes where it was not
// written, the slot's bytes in that chunk, and elsewhere the moved bytes found at
// their new places, with the replaced parts from the record. A rollback goes through
// the chunks the other way round, each after its slot, so that the same rule holds
// at every moment of it too.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/change_ranges.h"
#include "engine/fresh_content.h"

namespace qf {

class CExclusiveFile;

// What a Replace did, for a shifted plan: each replaced part of the content it read
// and the length of what it wrote there, in order.
struct CHunkLog {
    std::vector<CChangeRange> ranges;
    std::vector<std::uint64_t> newLengths;
    bool bUsable = true;  // false: the edit was not one this log can describe
    // The most parts the log takes before it gives up: parts of a content this many
    // cost more than its tail (ShiftedRecordPays), and would hold more memory beside
    // the two contents than a large edit may take.
    std::size_t nMostParts = SIZE_MAX;
    // Set by the caller: whether a Replace that fills this log may leave its new
    // content (of the size given) unbuilt, since the write makes it chunk by chunk.
    std::function<bool(const CHunkLog&, std::uint64_t newSize)> mayLeaveUnbuilt;
    // Told by a Replace that left it unbuilt: what each part holds, over and over, and
    // the new content's size.
    bool bUnbuilt = false;
    std::string unbuiltWith;
    std::uint64_t nUnbuiltSize = 0;
    // Set by the caller: whether a Replace that must build its new content may take
    // the memory now; if not, it builds nothing and ends as out of memory.
    std::function<bool()> mayBuild;

    void Clear() {
        ranges.clear();
        newLengths.clear();
        bUsable = true;
        nMostParts = SIZE_MAX;
        mayLeaveUnbuilt = nullptr;
        bUnbuilt = false;
        unbuiltWith.clear();
        nUnbuiltSize = 0;
        mayBuild = nullptr;
    }
    // Whether the Replace that filled this log may leave its new content unbuilt.
    bool MayLeaveUnbuilt(std::uint64_t newSize) const {
        return bUsable && mayLeaveUnbuilt && mayLeaveUnbuilt(*this, newSize);
    }
    // What the log and its parts' former bytes hold in memory while the record is made.
    std::uint64_t HeldBytes() const {
        std::uint64_t held = 0;
        for (const CChangeRange& range : ranges) held += 24 + range.length;
        return held;
    }
    void LeaveUnbuilt(std::string_view replacement, std::uint64_t newSize) {
        bUnbuilt = true;
        unbuiltWith.assign(replacement);
        nUnbuiltSize = newSize;
    }
    // Takes the arrays of a plan made from a log, emptied, to fill them again.
    void TakeBack(CChangePlan& plan) {
        ranges.swap(plan.ranges);
        newLengths.swap(plan.newLengths);
        Clear();
    }
    // Room for the parts of a content of 'size' bytes that can pay, reserved and not
    // touched: growing the log would copy it, and hold the old copy and the new at once.
    void ReserveFor(std::uint64_t size) {
        nMostParts = static_cast<std::size_t>(size / kLeastGap);
        ranges.reserve(nMostParts);
        newLengths.reserve(nMostParts);
    }
    void Add(std::uint64_t offset, std::uint64_t length, std::uint64_t newLength) {
        if (!bUsable) return;
        // A log of parts too many, or whose first parts lie very close together, gives
        // up at once rather than grow, and lets its memory go.
        if (ranges.size() == nMostParts || (ranges.size() == kProbeParts && offset < kProbeParts * kProbeGap)) {
            bUsable = false;
            std::vector<CChangeRange>().swap(ranges);
            std::vector<std::uint64_t>().swap(newLengths);
            return;
        }
        ranges.push_back({offset, length});
        newLengths.push_back(newLength);
    }

    static constexpr std::size_t kProbeParts = 4096;
    static constexpr std::uint64_t kProbeGap = 100;
    // One part for so many bytes of content at the most, on average.
    static constexpr std::uint64_t kLeastGap = 180;
};

// The shifted plan of 'log' (whose parts it takes) for contents of these sizes when no
// byte moves against the way the content's size changes; false otherwise (a tail
// plan does then).
bool MakeShiftedPlan(CHunkLog& log, std::uint64_t formerSize, std::uint64_t newSize,
                     std::uint64_t chunk, CChangePlan& plan);
// Whether a shifted record of 'log' costs less than a tail record of 'tailBytes', and
// holds little enough beside the contents (of 'contentSize' bytes at the most): many
// parts close together cost more in memory than the tail does in the ledger.
bool ShiftedRecordPays(const CHunkLog& log, std::uint64_t chunk, std::uint64_t tailBytes,
                       std::uint64_t contentSize);
// Whether a plan read from a ledger is one MakeShiftedPlan could have made.
bool PlausibleShiftedPlan(const CChangePlan& plan, std::uint64_t formerSize, std::uint64_t newSize);

// The chunks of a shifted write, in the order they are written.
class CShiftLayout {
public:
    CShiftLayout(const CChangePlan& plan, std::uint64_t formerSize, std::uint64_t newSize);

    bool Growing() const { return m_nNewSize > m_nFormerSize; }
    std::uint64_t Count() const { return m_nCount; }
    // Where chunk i lies in the new content. The first chunk of a growing write reaches
    // from a chunk before the former end to the new end: its former part is one chunk
    // at most, though it writes more.
    CChangeRange Chunk(std::uint64_t i) const;
    // The former bytes chunk i writes over: the chunk cut at the former end.
    CChangeRange FormerPart(std::uint64_t i) const;
    std::uint64_t FormerSize() const { return m_nFormerSize; }
    std::uint64_t NewSize() const { return m_nNewSize; }

private:
    std::uint64_t m_nFirst, m_nFormerSize, m_nNewSize, m_nChunk, m_nCount;
    std::uint64_t m_nGrowFrom = 0;  // where the first chunk of a growing write starts
};

// The former content's bytes made again from the new content's, and the replaced
// parts' former bytes ('kept', one after another as a record keeps them).
class CFormerFromNew {
public:
    CFormerFromNew(const CChangePlan& plan, std::uint64_t formerSize, std::uint64_t newSize,
                   std::string_view kept);
    // Former bytes [begin, end) into 'out': a moved byte is read at its place in 'fresh'
    // (a growing edit reads only at or after 'begin', a shrinking one only before 'end').
    // False when 'fresh' is too short or the range lies past the former end.
    bool Copy(std::string_view fresh, std::uint64_t begin, std::uint64_t end, char* out) const;
    // The same with the new bytes read where they are: 'readFresh' gives 'size' of them
    // from 'at' into 'into', or false.
    using FreshReader = std::function<bool(std::uint64_t at, std::uint64_t size, char* into)>;
    bool Copy(const FreshReader& readFresh, std::uint64_t begin, std::uint64_t end, char* out) const;

private:
    const CChangePlan& m_plan;
    std::uint64_t m_nFormerSize, m_nNewSize;
    std::string_view m_kept;
};

// One slot: the former bytes of a chunk about to be written, with the sequence number
// 'seq' (counted from 1). The slot itself is chosen by the number.
using ShiftSlotWriter = std::function<bool(std::uint64_t seq, std::uint64_t chunk, std::string_view bytes)>;

inline constexpr std::size_t kShiftSlotHeadSize = 32;
// The bytes of a slot's head for the record at 'recordOffset', into 'head'.
void EncodeShiftSlotHead(std::uint64_t recordOffset, std::uint64_t seq, std::uint64_t chunk,
                         std::string_view bytes, char (&head)[kShiftSlotHeadSize]);
// The slot's number and chunk when 'head' and 'bytes' are a whole slot of that record
// (its bytes as long as the chunk's former part); false otherwise.
bool DecodeShiftSlot(std::string_view head, std::uint64_t recordOffset, const CShiftLayout& layout,
                     std::string_view slotBytes, std::uint64_t& seq, std::uint64_t& chunk);

// Writes 'fresh' over the file holding 'former', chunk by chunk, each after its slot;
// an unbuilt content is made in 'room' (a chunk at a time) in the chunks' order, so
// that the former bytes it is made from are still in place. 'started' receives the
// number of chunks whose slot was written; 'seq' the last sequence number used.
bool WriteShifted(CExclusiveFile& file, const CShiftLayout& layout, std::string_view former,
                  const CFreshContent& fresh, const ShiftSlotWriter& slot, std::uint64_t& seq,
                  std::uint64_t& started, std::vector<char>& room);

// Gives the former bytes [begin, end) into 'out'.
using FormerBytesSource = std::function<bool(std::uint64_t begin, std::uint64_t end, char* out)>;

// Puts the former content back into a file that a shifted write left with chunks
// 0..last written (the last one perhaps in part): for a shrinking edit the bytes cut
// off first, then the chunks from 'last' down to 0, each after a slot numbered past
// 'seq', then the cut of a growing edit. 'scratch' holds a chunk.
bool RestoreShifted(CExclusiveFile& file, const CShiftLayout& layout, std::uint64_t last,
                    const FormerBytesSource& former, const ShiftSlotWriter& slot,
                    std::uint64_t& seq, std::vector<char>& scratch);

}  // namespace qf
