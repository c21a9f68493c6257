/*
 * Turns a ledger record into bytes and back, and makes a file's content again from what the record
 * keeps. Encoding lays out head, path, chain and ranges, then fills in the record size and a hash
 * over those parts; the former bytes, new bytes and slots are only counted here, not written.
 * Reading walks a ledger from its start, checks each head's sizes before allocating and its hash
 * before decoding, and ends at the first record that fails. Encoder and reader must agree on every
 * field's order and width. Rebuilding accepts a result only when its size and hash match the
 * recorded ones.
 */
#include "engine/ledger_record.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "engine/content_hash.h"
#include "engine/shifted_write.h"
#include "platform/paths.h"

namespace qf {
namespace {

constexpr char kMagic[4] = {'Q', 'F', 'R', '2'};
constexpr std::size_t kHashedFrom = 24;  // the head after magic, state, size and hash
// Limits that keep a damaged or hostile ledger from asking for absurd amounts of memory.
constexpr std::uint64_t kMaxPath = 1 << 20;
constexpr std::uint64_t kMaxMeta = std::uint64_t{1} << 30;

// Copied to and from the ledger as raw memory, so field order and widths are the format itself.
// The fields are arranged to leave no padding: 24 bytes before the hashed part and 88 after it
// make the 112 that the asserts below check.
struct CHead {
    char magic[4];
    std::uint32_t state;
    std::uint64_t recordSize;
    std::uint64_t metaHash;
    std::uint64_t device;
    std::uint64_t inode;
    std::int64_t birthSeconds;
    std::uint32_t birthNanoseconds;
    std::uint32_t flags;
    std::uint64_t oldSize;
    std::uint64_t oldHash;
    std::uint64_t newSize;
    std::uint64_t newHash;
    std::uint32_t pathSize;
    std::uint32_t chainSize;
    std::uint64_t rangeCount;
    std::uint64_t formerSize;
};
static_assert(sizeof(CHead) == kRecordHeadSize);
static_assert(offsetof(CHead, state) == kRecordStateOffset);
static_assert(offsetof(CHead, device) == kHashedFrom);

// These bits are stored in ledgers, so a value must keep its meaning once records carry it. Two of
// them, kBytesHashed and kShifted, also change how long the part before the former bytes is.
constexpr std::uint32_t kHasBirth = 1;
constexpr std::uint32_t kTail = 2;
constexpr std::uint32_t kKeepLineBreaks = 4;
constexpr std::uint32_t kStoresNew = 8;
constexpr std::uint32_t kBytesHashed = 16;
constexpr std::uint32_t kShifted = 32;
// The largest chunk a shifted record's slots may hold.
constexpr std::uint64_t kMaxShiftChunk = std::uint64_t{64} << 20;

// One hash over parts in turn, each hashed on its own: the parts need not lie together.
void MixPart(std::uint64_t& hash, std::string_view part) {
    // An empty part must leave the hash as it is: ForEachKeptPart passes over ranges that start at
    // or past the content's end, and RecordBytesHash has to come to the same value for them.
    if (part.empty()) return;
    hash = (hash ^ ContentHash(part)) * 0x9E3779B97F4A7C15ULL + part.size();
}

// The parts the ranges cut from 'kept' (the bytes one after the other, as a ledger holds
// them) for a content of 'contentSize' bytes.
template <typename Fn>
void ForEachKeptPart(const CChangePlan& plan, std::uint64_t contentSize, std::string_view kept, Fn fn) {
    // For a content of 100 bytes, the ranges 10+5 and 95+20 cut two parts of 5 bytes each from
    // 'kept', and a range at 100 cuts none. When 'kept' is shorter than the plan asks for, the
    // parts shrink instead of reading past its end.
    for (const CChangeRange& range : plan.ranges) {
        if (range.offset >= contentSize) continue;
        const std::uint64_t size = std::min(range.length, contentSize - range.offset);
        fn(kept.substr(0, std::min<std::uint64_t>(size, kept.size())));
        kept.remove_prefix(std::min<std::uint64_t>(size, kept.size()));
    }
}

// Writes the value's bytes as they lie in memory. The width comes from the argument's type, so
// callers cast where the format fixes one.
template <typename T>
void Put(std::string& out, T value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Copies rather than casts the pointer, since a field after a path or text may lie at any
// alignment. On false neither 'in' nor 'value' has changed.
template <typename T>
bool Take(std::string_view& in, T& value) {
    if (in.size() < sizeof value) return false;
    std::memcpy(&value, in.data(), sizeof value);
    in.remove_prefix(sizeof value);
    return true;
}

// The size comes from the ledger, so it is compared with what is left before anything is allocated
// for it.
bool TakeBytes(std::string_view& in, std::uint64_t size, std::string& out) {
    if (in.size() < size) return false;
    out.assign(in.substr(0, size));
    in.remove_prefix(size);
    return true;
}

// Each criterion takes 12 bytes plus its texts: "ab" replaced by "c" takes 15. No count is stored;
// the head's chainSize tells where the chain ends.
std::string EncodeChain(const std::vector<EditCriterion>& chain) {
    std::string out;
    for (const EditCriterion& criterion : chain) {
        // The options ride above the kind code, as in a command list item, so that a
        // chain of plain criteria keeps its former bytes.
        Put(out, static_cast<std::uint32_t>(CriterionItemData(criterion)));
        Put(out, static_cast<std::uint32_t>(criterion.text.size()));
        Put(out, static_cast<std::uint32_t>(criterion.replacement.size()));
        out += criterion.text;
        out += criterion.replacement;
    }
    return out;
}

// Reads until the input is used up, so an empty chain succeeds and a leftover too short for a
// criterion fails. On false 'chain' may already hold the criteria read before the bad one.
bool DecodeChain(std::string_view in, std::vector<EditCriterion>& chain) {
    while (!in.empty()) {
        std::uint32_t kind, textSize, replacementSize;
        if (!Take(in, kind) || !Take(in, textSize) || !Take(in, replacementSize)) return false;
        // Checked before the cast below, so that no value outside the known kinds becomes a
        // CriterionKind.
        if (KindCode(kind) >= kCriterionKindCount || !IsKnownItemData(kind)) return false;
        EditCriterion criterion(static_cast<CriterionKind>(KindCode(kind)), {});
        if (!TakeBytes(in, textSize, criterion.text) ||
            !TakeBytes(in, replacementSize, criterion.replacement))
            return false;
        criterion.options = ReadCriterion(kind, {}).options;
        chain.push_back(std::move(criterion));
    }
    return true;
}

// The ranges must be what PlanChanges could have made for these sizes.
bool PlausiblePlan(const CChangePlan& plan, std::uint64_t oldSize, std::uint64_t newSize) {
    if (plan.bShifted) return PlausibleShiftedPlan(plan, oldSize, newSize);
    const std::uint64_t end = std::max(oldSize, newSize);
    // A tail plan is one range from the first difference to the end of the longer content: sizes
    // 100 and 120 differing from 40 on give offset 40, length 80.
    if (plan.bTail) {
        return plan.ranges.size() == 1 && oldSize != newSize &&
               plan.ranges[0].offset <= std::min(oldSize, newSize) &&
               plan.ranges[0].length == end - plan.ranges[0].offset;
    }
    if (oldSize != newSize) return false;
    std::uint64_t next = 0;
    // Ranges must be non-empty, ascending and not overlapping, though they may touch: 10+5 may be
    // followed by 15, not by 14. The offset is compared with 'end' first, so that the subtraction
    // cannot wrap.
    for (const CChangeRange& range : plan.ranges) {
        if (range.length == 0 || range.offset < next || range.offset > end ||
            range.length > end - range.offset)
            return false;
        next = range.offset + range.length;
    }
    return true;
}

}  // namespace

// All former parts are mixed in before any new part, and each result feeds the next, so the order
// counts. RecordBytesWhole must go through the parts in this same order.
std::uint64_t RecordBytesHash(const CLedgerRecord& record, std::string_view former,
                              std::string_view fresh) {
    std::uint64_t hash = 0;
    for (const CChangeRange& range : record.plan.ranges) MixPart(hash, RangeBytes(former, range));
    if (record.bStoresNew)
        for (const CChangeRange& range : record.plan.ranges) MixPart(hash, RangeBytes(fresh, range));
    return hash;
}

// Works from the bytes as the ledger holds them, while RecordBytesHash works from whole contents.
// Cutting the former parts at nOldSize and the new ones at nNewSize gives both the same parts.
bool RecordBytesWhole(const CLedgerRecord& record, std::string_view formerBytes,
                      std::string_view newBytes) {
    if (!record.bBytesHashed) return true;
    std::uint64_t hash = 0;
    const auto mix = [&hash](std::string_view part) { MixPart(hash, part); };
    ForEachKeptPart(record.plan, record.nOldSize, formerBytes, mix);
    if (record.bStoresNew) ForEachKeptPart(record.plan, record.nNewSize, newBytes, mix);
    return hash == record.nBytesHash;
}

std::uint64_t ShiftSlotsSize(const CChangePlan& plan) {
    return plan.bShifted ? 2 * (kShiftSlotHeadSize + plan.nShiftChunk) : 0;
}

// Even numbers use the first slot and odd ones the second, so writing slot 8 leaves slot 7 intact.
// The result counts from the start of the slots, not of the record.
std::uint64_t ShiftSlotOffset(const CChangePlan& plan, std::uint64_t seq) {
    return (seq % 2) * (kShiftSlotHeadSize + plan.nShiftChunk);
}

// Ranges are cut at the content's end: the tail range 40+80 counts 60 bytes for a content of 100
// and 80 for one of 120. Given the new size instead, it counts the stored new bytes, as the
// encoder and the reader both do.
std::uint64_t FormerBytesSize(const CChangePlan& plan, std::uint64_t formerSize) {
    std::uint64_t total = 0;
    for (const CChangeRange& range : plan.ranges)
        if (range.offset < formerSize) total += std::min(range.length, formerSize - range.offset);
    return total;
}

bool RebuildContent(std::string_view base, const CChangePlan& plan, std::uint64_t size,
                    std::uint64_t hash, std::string_view rangeBytes, CByteBuffer& out) {
    if (plan.bShifted) {
        // The former content from the new one, whole: 'base' is the new content.
        const std::uint64_t first = plan.ranges.front().offset;
        // The bytes before the first range are the same in both contents and are copied directly.
        // Both bounds are needed: 'base' must have that many bytes to give, and the result room to
        // take them.
        if (base.size() < first || first > size || !out.Resize(size)) return false;
        std::memcpy(out.data(), base.data(), first);
        const CFormerFromNew rebuild(plan, size, base.size(), rangeBytes);
        return rebuild.Copy(base, first, size, out.data() + first) &&
               ContentHash(out.view()) == hash;
    }
    // For a tail, everything from the range on is dropped and replaced by the kept bytes. Going
    // back from 120 to 100 bytes with the range 40+80 keeps 40 bytes of 'base' and appends 60.
    // Otherwise 'size' bytes of 'base' are taken and the ranges are laid over them.
    const std::uint64_t unchangedEnd = plan.bTail ? plan.ranges.front().offset : size;
    if (base.size() < unchangedEnd || !out.Assign(base.substr(0, unchangedEnd))) return false;
    if (plan.bTail) {
        if (!out.Append(rangeBytes)) return false;
    } else {
        for (const CChangeRange& range : plan.ranges) {
            // The kept bytes have no offsets of their own, so each range takes its share from the
            // front, and the ranges must be gone through in plan order.
            const std::string_view bytes = RangeBytes(rangeBytes, {0, range.length});
            if (range.offset + bytes.size() > out.size()) return false;
            std::memcpy(out.data() + range.offset, bytes.data(), bytes.size());
            rangeBytes.remove_prefix(bytes.size());
        }
    }
    // This is what tells a right result from a wrong base or damaged bytes. On false 'out' may
    // hold a partial or wrong content and must not be used.
    return out.size() == size && ContentHash(out.view()) == hash;
}

std::string CRecordMeta::Joined() const {
    std::string joined;
    joined.reserve(Size());
    for (const std::string_view part : Parts()) joined += part;
    return joined;
}

std::string EncodeRecordMeta(const CLedgerRecord& record, std::uint64_t formerSize) {
    return EncodeRecordMetaParts(record, formerSize, record.bBytesHashed, record.nBytesHash).Joined();
}

CRecordMeta EncodeRecordMetaParts(const CLedgerRecord& record, std::uint64_t formerSize,
                                  bool bytesHashed, std::uint64_t bytesHash) {
    const std::string chain = EncodeChain(record.chain);
    CHead head{};
    std::memcpy(head.magic, kMagic, sizeof kMagic);
    head.state = static_cast<std::uint32_t>(LedgerState::Active);
    head.device = record.identity.device;
    head.inode = record.identity.inode;
    head.birthSeconds = record.identity.birthSeconds;
    head.birthNanoseconds = record.identity.birthNanoseconds;
    head.flags = (record.identity.bHasBirth ? kHasBirth : 0) | (record.plan.bTail ? kTail : 0) |
                 (record.bKeepLineBreaks ? kKeepLineBreaks : 0) |
                 (record.bStoresNew ? kStoresNew : 0) | (bytesHashed ? kBytesHashed : 0) |
                 (record.plan.bShifted ? kShifted : 0);
    head.oldSize = record.nOldSize;
    head.oldHash = record.nOldHash;
    head.newSize = record.nNewSize;
    head.newHash = record.nNewHash;
    head.pathSize = static_cast<std::uint32_t>(record.strPath.size());
    head.chainSize = static_cast<std::uint32_t>(chain.size());
    head.rangeCount = record.plan.ranges.size();
    head.formerSize = formerSize;

    CRecordMeta meta;
    // Goes in with the record size and hash still zero, because both depend on the parts added
    // below. The copy at the end of the function fills them in.
    meta.front.assign(reinterpret_cast<const char*>(&head), sizeof head);
    meta.front += record.strPath;
    meta.front += chain;
    // The ranges as they lie in memory: offset and length, host byte order, as Put
    // writes them.
    static_assert(sizeof(CChangeRange) == 16 && offsetof(CChangeRange, length) == 8);
    meta.ranges = {reinterpret_cast<const char*>(record.plan.ranges.data()), 16 * record.plan.ranges.size()};
    if (record.plan.bShifted) {
        meta.newLengths = {reinterpret_cast<const char*>(record.plan.newLengths.data()),
                           8 * record.plan.newLengths.size()};
        // The chunk size comes before the bytes hash, which is the order the reader takes them in.
        Put(meta.back, record.plan.nShiftChunk);
    }
    if (bytesHashed) Put(meta.back, bytesHash);
    // Needs every part in place, since it starts from their total. A 10-byte path, no chain, one
    // range and 20 former bytes give 112 + 10 + 16 + 20 = 158.
    head.recordSize = meta.Size() + formerSize +
                      (record.bStoresNew ? FormerBytesSize(record.plan, record.nNewSize) : 0) +
                      ShiftSlotsSize(record.plan);
    // The hash leaves out the head's first fields, the hash itself among them.
    std::array<std::string_view, 4> hashed = meta.Parts();
    hashed[0].remove_prefix(kHashedFrom);
    // Fed part by part to avoid joining them; the result must equal ContentHash over the same
    // bytes in one piece, which is how the reader checks it.
    CContentHasher hasher;
    for (const std::string_view part : hashed) hasher.Add(part);
    head.metaHash = hasher.Finish();
    // Only the first 24 bytes are replaced. The rest of the head is already covered by the hash
    // and must stay as it was hashed.
    std::memcpy(meta.front.data(), &head, kHashedFrom);
    return meta;
}

std::vector<CFoundRecord> ReadLedgerRecords(const LedgerReader& read, std::uint64_t ledgerSize) {
    std::vector<CFoundRecord> found;
    std::uint64_t offset = 0;
    // 'offset' never passes ledgerSize, because a record longer than the room left is refused, so
    // the subtraction cannot wrap. Any failed check ends the walk: only a good record's size tells
    // where the next one starts.
    while (ledgerSize - offset >= kRecordHeadSize) {
        CHead head;
        if (!read(&head, sizeof head, offset)) break;
        if (std::memcmp(head.magic, kMagic, sizeof kMagic) != 0) break;
        // The state lies outside the hash, so it gets its own range check before it is cast to
        // LedgerState.
        if (head.state < static_cast<std::uint32_t>(LedgerState::Active) ||
            head.state > static_cast<std::uint32_t>(LedgerState::GivenUp))
            break;
        const std::uint64_t room = ledgerSize - offset;
        // The range count is limited before it is multiplied: with at most 2^26 ranges, the sums
        // below stay far from overflowing 64 bits.
        if (head.pathSize == 0 || head.pathSize > kMaxPath || head.rangeCount > kMaxMeta / 16)
            break;
        const bool bytesHashed = (head.flags & kBytesHashed) != 0;
        const bool shifted = (head.flags & kShifted) != 0;
        const std::uint64_t metaSize = kRecordHeadSize + head.pathSize +
                                       std::uint64_t{head.chainSize} + 16 * head.rangeCount +
                                       (shifted ? 8 * head.rangeCount + 8 : 0) +
                                       (bytesHashed ? 8 : 0);
        // The order matters: metaSize is known to fit in 'room' before it is subtracted from it.
        // The record size can only be given a lower bound here, as the new bytes and slots depend
        // on the plan, which is not decoded yet.
        if (metaSize > kMaxMeta || metaSize > room || head.formerSize > room - metaSize ||
            head.recordSize < metaSize + head.formerSize || head.recordSize > room)
            break;

        std::string meta(metaSize, '\0');
        if (!read(meta.data(), meta.size(), offset)) break;
        std::string_view in(meta);
        // The sizes have been bounded by now, but the contents are decoded only once the hash
        // shows them to be as they were appended.
        if (ContentHash(in.substr(kHashedFrom)) != head.metaHash) break;
        in.remove_prefix(kRecordHeadSize);

        CFoundRecord entry;
        entry.nOffset = offset;
        entry.nFormerOffset = offset + metaSize;
        entry.nFormerSize = head.formerSize;
        entry.state = static_cast<LedgerState>(head.state);
        CLedgerRecord& record = entry.record;
        record.identity = {head.device, head.inode, head.birthSeconds, head.birthNanoseconds,
                           (head.flags & kHasBirth) != 0};
        record.nOldSize = head.oldSize;
        record.nOldHash = head.oldHash;
        record.nNewSize = head.newSize;
        record.nNewHash = head.newHash;
        record.plan.bTail = (head.flags & kTail) != 0;
        record.bKeepLineBreaks = (head.flags & kKeepLineBreaks) != 0;
        record.bStoresNew = (head.flags & kStoresNew) != 0;
        // A path with a zero byte inside would be cut short when handed to the system as a C
        // string, and so name another file.
        if (!TakeBytes(in, head.pathSize, record.strPath) || !IsAbsolutePath(record.strPath) ||
            record.strPath.find('\0') != std::string::npos)
            break;
        // The chain is decoded from its own slice, so a wrong text size inside it cannot reach
        // into the ranges.
        if (!DecodeChain(in.substr(0, head.chainSize), record.chain)) break;
        in.remove_prefix(head.chainSize);
        // The count was already part of metaSize, so this allocates in proportion to bytes that
        // were really read.
        record.plan.ranges.resize(head.rangeCount);
        for (CChangeRange& range : record.plan.ranges)
            if (!Take(in, range.offset) || !Take(in, range.length)) break;
        record.plan.bShifted = shifted;
        if (shifted) {
            record.plan.newLengths.resize(head.rangeCount);
            for (std::uint64_t& length : record.plan.newLengths)
                if (!Take(in, length)) break;
            // The limit on the chunk also keeps the slot sizes computed from it from overflowing.
            // A shifted record with stored new bytes is refused.
            if (!Take(in, record.plan.nShiftChunk) || record.plan.nShiftChunk > kMaxShiftChunk ||
                record.bStoresNew)
                break;
        }
        record.bBytesHashed = bytesHashed;
        if (bytesHashed && !Take(in, record.nBytesHash)) break;
        // The former size in the head must be exactly what the plan cuts from the old size, or the
        // offsets derived below would point at the wrong bytes.
        if (!PlausiblePlan(record.plan, head.oldSize, head.newSize) ||
            FormerBytesSize(record.plan, head.oldSize) != head.formerSize)
            break;
        // The parts follow one another without gaps. A record at 1000 with 138 bytes before its
        // former bytes and 20 of those has them at 1138 and its new bytes at 1158; without stored
        // new bytes, its slots start at 1158 too.
        entry.nNewBytesOffset = entry.nFormerOffset + head.formerSize;
        entry.nNewBytesSize = record.bStoresNew ? FormerBytesSize(record.plan, head.newSize) : 0;
        entry.nSlotsOffset = entry.nNewBytesOffset + entry.nNewBytesSize;
        // With the plan decoded, the record size must match exactly, since the next record is
        // looked for at its end. Stored new bytes and a chain exclude each other: the new content
        // comes from one or the other.
        if (head.recordSize != metaSize + head.formerSize + entry.nNewBytesSize + ShiftSlotsSize(record.plan) ||
            (record.bStoresNew && !record.chain.empty()))
            break;
        entry.nEnd = offset + head.recordSize;
        found.push_back(std::move(entry));
        offset += head.recordSize;
    }
    return found;
}

}  // namespace qf
