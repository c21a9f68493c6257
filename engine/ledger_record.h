#pragma once
// One record of an edit run's ledger: what a file was, what it is about to become,
// and the former bytes of every range the edit overwrites.
//
// A record is appended, whole, before the first byte of its file changes, and marked
// done once the file holds its new content. A record whose file turns out not to be
// written after all (another program changed it meanwhile) is cut off the ledger again. Its layout (host byte order):
//
//   head (112 bytes): "QFR2", state, record size, a hash of everything after it up to
//                     the former bytes, identity, flags (birth time known, tail plan,
//                     the file's own line breaks, stored new bytes, bytes hashed),
//                     former and new size and hash, the sizes of the parts below
//   path:             the file's canonical absolute path
//   chain:            the criteria that made the new content, in order, each as kind,
//                     text size, replacement size, text, replacement
//   ranges:           offset and length of each changed range (CChangePlan)
//   new lengths:      with the shifted flag (shifted_write.h): the length of what took
//                     each range's place, then the bytes a chunk of its write holds
//   bytes hash:       with the bytes-hashed flag (records written into room reserved
//                     beforehand, as an undo's): 8 bytes, a hash of the former and new
//                     bytes below (RecordBytesHash)
//   former bytes:     the former content of each range, cut at the former end
//   new bytes:        only with the stored-new flag: the new content of each range,
//                     cut at the new end. An undo writes content that no criteria can
//                     make again, so it keeps what it writes beside what it replaces.
//   slots:            with the shifted flag: two slots, each a head and room for a
//                     chunk, that the write fills in turn (shifted_write.h)
//
// The state is the one field written after the append, so the hash leaves it out. A
// record cut short by a crash while it was appended fails its checks: its file was
// never touched. The bytes hash tells such a record also where the ledger's space was
// reserved beforehand, so that the bytes not written yet read as zeros.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/change_ranges.h"
#include "engine/criterion.h"
#include "platform/byte_buffer.h"
#include "platform/exclusive_file.h"

namespace qf {

// Active: the file may hold a mix of former and new content. Done: it holds the new
// content. GivenUp: the edit failed and its rollback too; the former content is to be
// put back even over a complete new content.
enum class LedgerState : std::uint32_t { Active = 1, Done = 2, GivenUp = 3 };

struct CLedgerRecord {
    std::string strPath;
    CFileIdentity identity;
    std::uint64_t nOldSize = 0;
    std::uint64_t nOldHash = 0;
    std::uint64_t nNewSize = 0;
    std::uint64_t nNewHash = 0;
    std::vector<EditCriterion> chain;
    bool bKeepLineBreaks = false;  // the chain ran with each file's own line breaks
    // The new bytes of every range follow the former ones; the chain is empty.
    bool bStoresNew = false;
    CChangePlan plan;
    // The hash of the former (and stored new) bytes, when the record carries one.
    bool bBytesHashed = false;
    std::uint64_t nBytesHash = 0;
};

// The hash of a record's former bytes (taken from the former content 'former') and, for
// a record that stores them, its new bytes (from 'fresh'), range by range.
std::uint64_t RecordBytesHash(const CLedgerRecord& record, std::string_view former,
                              std::string_view fresh);
// True when the bytes read from a record's former and new parts are the ones it was
// written with: false for a record whose append a crash cut short. A record without a
// bytes hash (written by an older version) is taken as whole.
bool RecordBytesWhole(const CLedgerRecord& record, std::string_view formerBytes,
                      std::string_view newBytes);

inline constexpr std::size_t kRecordHeadSize = 112;
inline constexpr std::size_t kRecordStateOffset = 4;

// The bytes of a record up to its former bytes, in the order they lie in a ledger. The
// plan's ranges (and a shifted plan's new lengths) are the plan's own arrays, not
// copies: a shifted plan may hold millions, which would be held twice while the record
// is appended.
struct CRecordMeta {
    std::string front;  // head, path and chain
    std::string_view ranges, newLengths;
    std::string back;  // a shifted plan's chunk, the bytes hash
    std::array<std::string_view, 4> Parts() const { return {front, ranges, newLengths, back}; }
    std::uint64_t Size() const { return front.size() + ranges.size() + newLengths.size() + back.size(); }
    std::string Joined() const;
};

// The bytes of a record up to its former bytes, with the state Active; 'formerSize'
// is the number of former bytes that will follow (and, with bStoresNew, the new bytes
// of FormerBytesSize(plan, nNewSize) after them).
std::string EncodeRecordMeta(const CLedgerRecord& record, std::uint64_t formerSize);
// The same in parts, with the given bytes hash (RecordBytesHash) in place of the
// record's own; the parts point into the record's plan.
CRecordMeta EncodeRecordMetaParts(const CLedgerRecord& record, std::uint64_t formerSize,
                                  bool bytesHashed, std::uint64_t bytesHash);
// The room a record of the plan keeps for its slots (none unless it is shifted), and
// where in that room the slot of sequence number 'seq' lies.
std::uint64_t ShiftSlotsSize(const CChangePlan& plan);
std::uint64_t ShiftSlotOffset(const CChangePlan& plan, std::uint64_t seq);
// The number of former bytes the plan keeps of a former content of 'formerSize'.
std::uint64_t FormerBytesSize(const CChangePlan& plan, std::uint64_t formerSize);

// One content of a record made again: 'base' gives the bytes outside the ranges (up
// to the first range, for a tail) and 'rangeBytes' the bytes inside them, as kept in
// the ledger. True only when the result has the recorded size and hash. With the
// file's present bytes as base and the former bytes it gives the former content; with
// the former content as base and a record's new bytes, the new one. A shifted plan
// makes only the former content, from the new content whole as base.
bool RebuildContent(std::string_view base, const CChangePlan& plan, std::uint64_t size,
                    std::uint64_t hash, std::string_view rangeBytes, CByteBuffer& out);

// A record found in a ledger: where it lies, its state and content. The former bytes
// are not read until asked for.
struct CFoundRecord {
    std::uint64_t nOffset = 0;
    std::uint64_t nFormerOffset = 0;  // where its former bytes start in the ledger
    std::uint64_t nFormerSize = 0;
    std::uint64_t nNewBytesOffset = 0;  // with bStoresNew: where its new bytes start
    std::uint64_t nNewBytesSize = 0;
    std::uint64_t nSlotsOffset = 0;  // with a shifted plan: where its slots start
    std::uint64_t nEnd = 0;  // where the record ends in the ledger
    LedgerState state = LedgerState::Active;
    CLedgerRecord record;
};

// Reads 'size' bytes at 'offset' of a ledger; false when they cannot all be read.
using LedgerReader = std::function<bool(void* into, std::size_t size, std::uint64_t offset)>;

// Every whole, consistent record of a ledger of 'ledgerSize' bytes, in order. Reading
// stops at the first record that is cut short, damaged or not a record at all.
std::vector<CFoundRecord> ReadLedgerRecords(const LedgerReader& read, std::uint64_t ledgerSize);

}  // namespace qf
