#pragma once
// What an edit must keep of a file besides its bytes, looked at the same way on Linux
// and on Windows: which file it is, how many names it has, and its permissions.

#include <cstdint>
#include <filesystem>
#include <string>

namespace qf::test {

struct CFileFacts {
    std::uint64_t device = 0;  // with 'node': which file (inode, or volume and file index)
    std::uint64_t node = 0;
    std::uintmax_t links = 0;
    std::filesystem::perms perms = std::filesystem::perms::none;
    bool operator==(const CFileFacts&) const = default;
};

// Fails the test when nothing can be looked at there.
CFileFacts FactsOf(const std::string& path);

// Takes every write permission away (the read-only attribute on Windows).
void MakeReadOnly(const std::string& path);

}  // namespace qf::test
