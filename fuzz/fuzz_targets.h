#pragma once
// The fuzz targets. Each takes one input, checks its property and aborts when the
// property does not hold; each returns 0. The libFuzzer entry (fuzz_entry.cpp) calls
// one of them, and the seed-corpus test calls all of them on the checked-in inputs.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qf::fuzz {

using FuzzTarget = int (*)(const std::uint8_t* data, std::size_t size);

// SplitList with ";" and with 0x05, in every kind of character set, against the
// splitting rules written out plainly.
int FuzzSplitList(const std::uint8_t* data, std::size_t size);
// FilterPatterns against its preparation steps, and MatchesPattern against a
// backtracking matcher over characters.
int FuzzFilters(const std::uint8_t* data, std::size_t size);
// Both forms of ReplaceAll against a naive scan, with and without a double-byte set.
int FuzzReplaceAll(const std::uint8_t* data, std::size_t size);
// AddToEveryLine and AddToContent against the byte rules of the additions.
int FuzzAdditions(const std::uint8_t* data, std::size_t size);
// The hive text: what parses formats to a text that parses to the same keys and
// values; a hive built from the input survives formatting and parsing exactly.
int FuzzRegistryHive(const std::uint8_t* data, std::size_t size);
// The batch tool's arguments: whatever parses as a run parses the same again when
// written out in long form; a usage error always says what is wrong.
int FuzzBatchOptions(const std::uint8_t* data, std::size_t size);
// The ledger reader: hostile bytes never make it read past the end or find a record
// that does not encode back to its bytes; a ledger cut anywhere gives its whole
// records and nothing more.
int FuzzLedger(const std::uint8_t* data, std::size_t size);
// The criteria list file: whatever reads writes back to a text that reads the same; a
// refusal names its line; a list of any bytes survives writing and reading exactly.
int FuzzCriteriaFile(const std::uint8_t* data, std::size_t size);

// A Replace with options: any pattern over any bytes runs exactly when it passes the
// check; a plain text given as a fully escaped pattern gives the plain Replace's bytes.
int FuzzPattern(const std::uint8_t* data, std::size_t size);

struct CFuzzTargetEntry {
    std::string_view name;  // also the name of its seed corpus folder
    FuzzTarget target;
};
inline constexpr CFuzzTargetEntry kFuzzTargets[] = {
    {"split_list", FuzzSplitList},       {"filters", FuzzFilters},
    {"replace_all", FuzzReplaceAll},     {"additions", FuzzAdditions},
    {"registry_hive", FuzzRegistryHive}, {"batch_options", FuzzBatchOptions},
    {"ledger", FuzzLedger},              {"criteria_file", FuzzCriteriaFile},
    {"pattern", FuzzPattern},
};

}  // namespace qf::fuzz
