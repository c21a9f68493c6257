#include <cstring>
#include <string>

#include "engine/change_ranges.h"
#include "engine/ledger_record.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_targets.h"

namespace qf::fuzz {
namespace {

constexpr std::string_view kName = "ledger";

std::vector<CFoundRecord> Read(const std::string& bytes) {
    return ReadLedgerRecords(
        [&bytes](void* into, std::size_t size, std::uint64_t offset) {
            if (offset > bytes.size() || size > bytes.size() - offset) return false;
            std::memcpy(into, bytes.data() + offset, size);
            return true;
        },
        bytes.size());
}

// Every record found lies within the ledger, one after the other, and says what it
// holds: encoding it again gives the very bytes it was read from.
void CheckFound(const std::string& ledger) {
    std::uint64_t next = 0;
    for (const CFoundRecord& found : Read(ledger)) {
        if (found.nOffset != next) PropertyFailed(kName, "records out of order");
        const std::string meta = EncodeRecordMeta(found.record, found.nFormerSize);
        if (found.nFormerOffset != found.nOffset + meta.size() ||
            found.nFormerSize != FormerBytesSize(found.record.plan, found.record.nOldSize) ||
            found.nNewBytesOffset != found.nFormerOffset + found.nFormerSize ||
            found.nNewBytesSize != (found.record.bStoresNew
                                        ? FormerBytesSize(found.record.plan, found.record.nNewSize)
                                        : 0) ||
            found.nEnd != found.nNewBytesOffset + found.nNewBytesSize || found.nEnd > ledger.size())
            PropertyFailed(kName, "record sizes disagree: " + Escaped(ledger));
        std::string stored = ledger.substr(found.nOffset, meta.size());
        std::memset(stored.data() + kRecordStateOffset, 0, 4);
        std::string again = meta;
        std::memset(again.data() + kRecordStateOffset, 0, 4);
        if (stored != again) PropertyFailed(kName, "record does not encode back: " + Escaped(ledger));
        next = found.nEnd;
    }
}

}  // namespace

// The ledger reader on hostile bytes, and on a real ledger of two records (an edit's or
// an undo's) built from the input and then cut, at the input's choice, anywhere: the whole records before
// the cut are found, and nothing after it.
int FuzzLedger(const std::uint8_t* data, std::size_t size) {
    CFuzzInput input(data, size);
    const std::uint8_t mode = input.TakeByte();
    if (mode % 2 == 0) {
        CheckFound(std::string(input.TakeRest()));
        return 0;
    }
    const std::string former(input.TakeText(64));
    const std::string fresh(input.TakeText(64));
    const std::size_t cut = input.TakeByte() * 4u + input.TakeByte();
    CLedgerRecord record;
    record.strPath = "/" + std::string(input.TakeText(16));
    if (record.strPath.find('\0') != std::string::npos) return 0;
    record.nOldSize = former.size();
    record.nNewSize = fresh.size();
    // An edit's record names its criteria; an undo's keeps the new bytes instead.
    record.bStoresNew = (mode & 2) != 0;
    if (!record.bStoresNew) record.chain = {{CriterionKind::Replace, former, fresh}};
    record.plan = PlanChanges(former, fresh);
    std::string one = EncodeRecordMeta(record, FormerBytesSize(record.plan, former.size()));
    for (const CChangeRange& range : record.plan.ranges) one += RangeBytes(former, range);
    if (record.bStoresNew)
        for (const CChangeRange& range : record.plan.ranges) one += RangeBytes(fresh, range);
    const std::string ledger = (one + one).substr(0, std::min(cut, 2 * one.size()));
    const std::size_t expected = ledger.size() / one.size();
    if (Read(ledger).size() != expected)
        PropertyFailed(kName, "a ledger cut at " + std::to_string(ledger.size()) + " of " +
                                  std::to_string(2 * one.size()) + " bytes");
    CheckFound(ledger);
    return 0;
}

}  // namespace qf::fuzz
