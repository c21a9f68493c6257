#pragma once
// A fast 64-bit hash of a byte range, used to recognise a file's content again.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qf {

std::uint64_t ContentHash(std::string_view bytes);

// The same hash taken over bytes that come in parts: Finish gives what ContentHash
// gives for all the parts added, one after the other.
class CContentHasher {
public:
    CContentHasher();
    void Add(std::string_view bytes);
    std::uint64_t Finish() const;

private:
    std::uint64_t m_lanes[4];
    std::uint64_t m_nTotal = 0;
    char m_pending[32];  // the bytes of a stripe not yet whole
    std::size_t m_nPending = 0;
};

}  // namespace qf
