#include "engine/shifted_write.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/content_hash.h"
#include "platform/exclusive_file.h"

namespace qf {
namespace {

constexpr char kSlotMagic[4] = {'Q', 'F', 'S', '1'};

struct CSlotHead {
    char magic[4];
    std::uint32_t reserved;
    std::uint64_t seq;
    std::uint64_t chunk;
    std::uint64_t hash;
};
static_assert(sizeof(CSlotHead) == kShiftSlotHeadSize);

std::uint64_t SlotHash(std::uint64_t recordOffset, std::uint64_t seq, std::uint64_t chunk,
                       std::string_view bytes) {
    return ((ContentHash(bytes) ^ recordOffset) * 0x9E3779B97F4A7C15ULL + seq) * 0x9E3779B97F4A7C15ULL +
           chunk;
}

// Every prefix of the moved bytes' shift, range by range: the shift of the bytes after
// range i is the sum of what ranges 0..i grew by.
template <typename Fn>
bool ForEachShift(const CChangePlan& plan, Fn fn) {
    std::int64_t shift = 0;
    for (std::size_t i = 0; i < plan.ranges.size(); ++i) {
        shift += static_cast<std::int64_t>(plan.newLengths[i]) - static_cast<std::int64_t>(plan.ranges[i].length);
        if (!fn(shift)) return false;
    }
    return true;
}

}  // namespace

bool MakeShiftedPlan(CHunkLog& log, std::uint64_t formerSize, std::uint64_t newSize,
                     std::uint64_t chunk, CChangePlan& plan) {
    if (!log.bUsable || log.ranges.empty() || formerSize == newSize || chunk == 0 ||
        log.ranges.size() != log.newLengths.size())
        return false;
    // Parts that touch are one part: a plan's parts never touch. Joined in place.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < log.ranges.size(); ++i) {
        if (kept > 0 && log.ranges[i].offset == log.ranges[kept - 1].offset + log.ranges[kept - 1].length) {
            log.ranges[kept - 1].length += log.ranges[i].length;
            log.newLengths[kept - 1] += log.newLengths[i];
            continue;
        }
        log.ranges[kept] = log.ranges[i];
        log.newLengths[kept] = log.newLengths[i];
        ++kept;
    }
    log.ranges.resize(kept);
    log.newLengths.resize(kept);
    CChangePlan shifted;
    shifted.bShifted = true;
    shifted.nShiftChunk = chunk;
    shifted.ranges.swap(log.ranges);
    shifted.newLengths.swap(log.newLengths);
    log.bUsable = false;
    if (!PlausibleShiftedPlan(shifted, formerSize, newSize)) return false;
    plan = std::move(shifted);
    return true;
}

bool ShiftedRecordPays(const CHunkLog& log, std::uint64_t chunk, std::uint64_t tailBytes,
                       std::uint64_t contentSize) {
    const std::uint64_t held = log.HeldBytes();
    // A sixth of the content at the most, so that a large edit takes little more than
    // its two contents.
    if (held > contentSize / 6) return false;
    // Each replaced part costs more than its bytes in the ledger: it is logged and
    // gathered in memory, and its bytes are found again when the file is written.
    // Measured, a part costs about what 150 bytes of tail cost.
    constexpr std::uint64_t kCostPerPart = 150;
    return held + 2 * (kShiftSlotHeadSize + chunk) + kCostPerPart * log.ranges.size() < tailBytes;
}

bool PlausibleShiftedPlan(const CChangePlan& plan, std::uint64_t formerSize, std::uint64_t newSize) {
    // Sizes far beyond any file keep the sums below from overflowing on a damaged ledger.
    constexpr std::uint64_t kLargest = std::uint64_t{1} << 56;
    if (!plan.bShifted || plan.bTail || plan.ranges.empty() || formerSize == newSize ||
        formerSize > kLargest || newSize > kLargest || plan.nShiftChunk == 0 ||
        plan.ranges.size() != plan.newLengths.size())
        return false;
    std::uint64_t next = 0;
    for (std::size_t i = 0; i < plan.ranges.size(); ++i) {
        const CChangeRange& range = plan.ranges[i];
        if (range.offset < next || (i > 0 && range.offset == next) || range.offset > formerSize ||
            range.length > formerSize - range.offset || plan.newLengths[i] > newSize)
            return false;
        next = range.offset + range.length;
    }
    const bool growing = newSize > formerSize;
    std::int64_t last = 0;
    // Every moved byte stays within both contents.
    const auto newEnd = static_cast<std::int64_t>(newSize), formerEnd = static_cast<std::int64_t>(formerSize);
    const bool oneWay = ForEachShift(plan, [&](std::int64_t shift) {
        last = shift;
        return (growing ? shift >= 0 : shift <= 0) && shift <= newEnd && -shift <= formerEnd;
    });
    return oneWay && last == static_cast<std::int64_t>(newSize) - static_cast<std::int64_t>(formerSize);
}

CShiftLayout::CShiftLayout(const CChangePlan& plan, std::uint64_t formerSize, std::uint64_t newSize)
    : m_nFirst(plan.ranges.empty() ? 0 : plan.ranges.front().offset),
      m_nFormerSize(formerSize),
      m_nNewSize(newSize),
      m_nChunk(std::max<std::uint64_t>(plan.nShiftChunk, 1)) {
    m_nFirst = std::min({m_nFirst, formerSize, newSize});
    if (Growing()) {
        // The first chunk runs from within the former content to the new end, so that
        // no write ever leaves a gap past the file's end; its former part is a chunk
        // at most.
        m_nGrowFrom = std::max(m_nFirst, formerSize > m_nChunk ? formerSize - m_nChunk : 0);
        m_nCount = 1 + (m_nGrowFrom - m_nFirst + m_nChunk - 1) / m_nChunk;
        return;
    }
    // A shrinking edit that keeps nothing after its first change still has one, empty,
    // chunk: its slot tells that the cut may have come.
    m_nCount = std::max<std::uint64_t>(1, (newSize - m_nFirst + m_nChunk - 1) / m_nChunk);
}

CChangeRange CShiftLayout::Chunk(std::uint64_t i) const {
    if (Growing()) {
        if (i == 0) return {m_nGrowFrom, m_nNewSize - m_nGrowFrom};
        const std::uint64_t end = m_nGrowFrom - (i - 1) * m_nChunk;
        const std::uint64_t begin = end - m_nFirst > m_nChunk ? end - m_nChunk : m_nFirst;
        return {begin, end - begin};
    }
    const std::uint64_t begin = std::min(m_nNewSize, m_nFirst + i * m_nChunk);
    return {begin, std::min(m_nNewSize, begin + m_nChunk) - begin};
}

CChangeRange CShiftLayout::FormerPart(std::uint64_t i) const {
    const CChangeRange chunk = Chunk(i);
    if (chunk.offset >= m_nFormerSize) return {chunk.offset, 0};
    return {chunk.offset, std::min(chunk.length, m_nFormerSize - chunk.offset)};
}

CFormerFromNew::CFormerFromNew(const CChangePlan& plan, std::uint64_t formerSize,
                               std::uint64_t newSize, std::string_view kept)
    : m_plan(plan), m_nFormerSize(formerSize), m_nNewSize(newSize), m_kept(kept) {}

bool CFormerFromNew::Copy(std::string_view fresh, std::uint64_t begin, std::uint64_t end,
                          char* out) const {
    return Copy(
        [fresh](std::uint64_t at, std::uint64_t size, char* into) {
            if (at > fresh.size() || size > fresh.size() - at) return false;
            std::memcpy(into, fresh.data() + at, size);
            return true;
        },
        begin, end, out);
}

bool CFormerFromNew::Copy(const FreshReader& readFresh, std::uint64_t begin, std::uint64_t end,
                          char* out) const {
    if (begin > end || end > m_nFormerSize) return false;
    const std::vector<CChangeRange>& ranges = m_plan.ranges;
    // The parts before 'begin' give the shift of the bytes after them and where the
    // next part's former bytes lie in 'kept'. A walk, not an index: a rollback makes
    // no memory of its own.
    std::size_t i = 0;
    std::int64_t shift = 0;
    std::uint64_t keptAt = 0;
    for (; i < ranges.size() && ranges[i].offset + ranges[i].length <= begin; ++i) {
        shift += static_cast<std::int64_t>(m_plan.newLengths[i]) - static_cast<std::int64_t>(ranges[i].length);
        keptAt += ranges[i].length;
    }
    for (std::uint64_t at = begin; at < end;) {
        if (i < ranges.size() && at >= ranges[i].offset) {
            // Inside a replaced part: its former bytes are the record's.
            const std::uint64_t from = keptAt + (at - ranges[i].offset);
            const std::uint64_t n = std::min(end, ranges[i].offset + ranges[i].length) - at;
            if (from + n > m_kept.size()) return false;
            std::memcpy(out + (at - begin), m_kept.data() + from, n);
            at += n;
            shift += static_cast<std::int64_t>(m_plan.newLengths[i]) - static_cast<std::int64_t>(ranges[i].length);
            keptAt += ranges[i].length;
            ++i;
            continue;
        }
        // Between parts: a moved byte, where the parts before it moved it.
        const std::uint64_t stop = i < ranges.size() ? std::min(end, ranges[i].offset) : end;
        const auto from = static_cast<std::uint64_t>(static_cast<std::int64_t>(at) + shift);
        if (!readFresh(from, stop - at, out + (at - begin))) return false;
        at = stop;
    }
    return true;
}

void EncodeShiftSlotHead(std::uint64_t recordOffset, std::uint64_t seq, std::uint64_t chunk,
                         std::string_view bytes, char (&head)[kShiftSlotHeadSize]) {
    CSlotHead slot{};
    std::memcpy(slot.magic, kSlotMagic, sizeof kSlotMagic);
    slot.seq = seq;
    slot.chunk = chunk;
    slot.hash = SlotHash(recordOffset, seq, chunk, bytes);
    std::memcpy(head, &slot, sizeof slot);
}

bool DecodeShiftSlot(std::string_view head, std::uint64_t recordOffset, const CShiftLayout& layout,
                     std::string_view slotBytes, std::uint64_t& seq, std::uint64_t& chunk) {
    CSlotHead slot;
    if (head.size() != sizeof slot) return false;
    std::memcpy(&slot, head.data(), sizeof slot);
    if (std::memcmp(slot.magic, kSlotMagic, sizeof kSlotMagic) != 0 || slot.seq == 0 ||
        slot.chunk >= layout.Count())
        return false;
    const std::uint64_t size = layout.FormerPart(slot.chunk).length;
    if (slotBytes.size() < size ||
        SlotHash(recordOffset, slot.seq, slot.chunk, slotBytes.substr(0, size)) != slot.hash)
        return false;
    seq = slot.seq;
    chunk = slot.chunk;
    return true;
}

namespace {

// Writes the new bytes [begin, end), made piece by piece in 'room', from the end
// backwards or from the start forwards.
bool WriteMadeBytes(CExclusiveFile& file, std::uint64_t begin, std::uint64_t end, bool backwards,
                    const CFreshContent& fresh, std::vector<char>& room) {
    if (room.empty()) return false;
    for (std::uint64_t done = 0; done < end - begin;) {
        const std::uint64_t n = std::min<std::uint64_t>(room.size(), end - begin - done);
        const std::uint64_t at = backwards ? end - done - n : begin + done;
        fresh.Copy(at, at + n, room.data());
        if (!file.WriteAt(at, std::string_view(room.data(), static_cast<std::size_t>(n)))) return false;
        done += n;
    }
    return true;
}

// Writes the new bytes of chunk 'c', made in 'room'. A growing content's chunk is
// written from its end backwards, so that no piece overwrites former bytes that a
// piece after it is made from; what lies past the former end (in the first chunk)
// holds no former byte and goes first, from the former end on, so that no write
// leaves a gap past the file's end. A shrinking content's chunk goes from its start.
bool WriteMadeChunk(CExclusiveFile& file, const CShiftLayout& layout, std::uint64_t c,
                    const CFreshContent& fresh, std::vector<char>& room) {
    const CChangeRange chunk = layout.Chunk(c);
    const std::uint64_t end = chunk.offset + chunk.length;
    if (!layout.Growing()) return WriteMadeBytes(file, chunk.offset, end, false, fresh, room);
    const std::uint64_t formerEnd = std::clamp(layout.FormerSize(), chunk.offset, end);
    return WriteMadeBytes(file, formerEnd, end, false, fresh, room) &&
           WriteMadeBytes(file, chunk.offset, formerEnd, true, fresh, room);
}

}  // namespace

bool WriteShifted(CExclusiveFile& file, const CShiftLayout& layout, std::string_view former,
                  const CFreshContent& fresh, const ShiftSlotWriter& slot, std::uint64_t& seq,
                  std::uint64_t& started, std::vector<char>& room) {
    started = 0;
    for (std::uint64_t c = 0; c < layout.Count(); ++c) {
        // The former bytes are still in place here: the chunks written so far lie past
        // this one (growing) or before it (shrinking).
        if (!slot(seq + 1, c, RangeBytes(former, layout.FormerPart(c)))) return false;
        ++seq;
        started = c + 1;
        if (fresh.Built() ? !file.WriteAt(layout.Chunk(c).offset, RangeBytes(fresh.Whole(), layout.Chunk(c)))
                          : !WriteMadeChunk(file, layout, c, fresh, room))
            return false;
    }
    return true;
}

bool RestoreShifted(CExclusiveFile& file, const CShiftLayout& layout, std::uint64_t last,
                    const FormerBytesSource& former, const ShiftSlotWriter& slot,
                    std::uint64_t& seq, std::vector<char>& scratch) {
    const std::uint64_t formerSize = layout.FormerSize();
    if (!layout.Growing()) {
        // The bytes a finished shrinking write cut off come back first: nothing of the
        // rule above needs the place they fill.
        std::uint64_t size = 0;
        if (!file.Size(size)) return false;
        for (std::uint64_t at = std::min(size, formerSize); at < formerSize;) {
            const std::uint64_t n = std::min<std::uint64_t>(scratch.size(), formerSize - at);
            if (!former(at, at + n, scratch.data()) ||
                !file.WriteAt(at, std::string_view(scratch.data(), n)))
                return false;
            at += n;
        }
    }
    for (std::uint64_t c = last + 1; c-- > 0;) {
        const CChangeRange part = layout.FormerPart(c);
        if (part.length > scratch.size() || !former(part.offset, part.offset + part.length, scratch.data()))
            return false;
        const std::string_view bytes(scratch.data(), part.length);
        if (!slot(seq + 1, c, bytes)) return false;
        ++seq;
        if (!file.WriteAt(part.offset, bytes)) return false;
    }
    return file.CutTo(formerSize);
}

}  // namespace qf
