#pragma once
// One record of an edit run's ledger: what a file was, what it is about to become,
// and the former bytes of every range the edit overwrites.
//
// A record is appended, whole, before the first byte of its file changes, and marked
// done once the file holds its new content. Its layout (host byte order):
//
//   head (112 bytes): "QFR2", state, record size, a hash of everything after it up to
//                     the former bytes, identity, flags (birth time known, tail plan,
//                     the file's own line breaks), former and new size and hash, the
//                     sizes of the parts below
//   path:             the file's canonical absolute path
//   chain:            the criteria that made the new content, in order, each as kind,
//                     text size, replacement size, text, replacement
//   ranges:           offset and length of each changed range (CChangePlan)
//   former bytes:     the former content of each range, cut at the former end
//
// The state is the one field written after the append, so the hash leaves it out. A
// record cut short by a crash while it was appended fails its checks: its file was
// never touched.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/change_ranges.h"
#include "engine/criterion.h"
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
    CChangePlan plan;
};

inline constexpr std::size_t kRecordHeadSize = 112;
inline constexpr std::size_t kRecordStateOffset = 4;

// The bytes of a record up to its former bytes, with the state Active; 'formerSize'
// is the number of former bytes that will follow.
std::string EncodeRecordMeta(const CLedgerRecord& record, std::uint64_t formerSize);
// The number of former bytes the plan keeps of a former content of 'formerSize'.
std::uint64_t FormerBytesSize(const CChangePlan& plan, std::uint64_t formerSize);

// A record found in a ledger: where it lies, its state and content. The former bytes
// are not read until asked for.
struct CFoundRecord {
    std::uint64_t nOffset = 0;
    std::uint64_t nFormerOffset = 0;  // where its former bytes start in the ledger
    std::uint64_t nFormerSize = 0;
    LedgerState state = LedgerState::Active;
    CLedgerRecord record;
};

// Reads 'size' bytes at 'offset' of a ledger; false when they cannot all be read.
using LedgerReader = std::function<bool(void* into, std::size_t size, std::uint64_t offset)>;

// Every whole, consistent record of a ledger of 'ledgerSize' bytes, in order. Reading
// stops at the first record that is cut short, damaged or not a record at all.
std::vector<CFoundRecord> ReadLedgerRecords(const LedgerReader& read, std::uint64_t ledgerSize);

}  // namespace qf
