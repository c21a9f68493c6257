/*
 * Hashes bytes by running whole 32-byte stripes through four 64-bit lanes, then folding the lanes,
 * the total length and the leftover bytes into one value. The one-shot function and the
 * incremental hasher start from the same lanes and share the same stripe and finishing steps, so
 * the result doesn't depend on how the bytes were split. The hasher keeps a partial stripe back
 * until later bytes complete it.
 */
#include "engine/content_hash.h"

#include <algorithm>
#include <cstring>

namespace qf {
namespace {

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ULL;
constexpr std::uint64_t kPrime4 = 0x85EBCA77C2B2AE63ULL;
constexpr std::uint64_t kPrime5 = 0x27D4EB2F165667C5ULL;
constexpr std::size_t kStripe = 32;

std::uint64_t Rotate(std::uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

// memcpy allows a load from any address, aligned or not. The value is in the machine's byte order,
// so hashes agree only between machines of the same order.
std::uint64_t Load64(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

std::uint64_t Round(std::uint64_t acc, std::uint64_t input) {
    acc += input * kPrime2;
    return Rotate(acc, 31) * kPrime1;
}

std::uint64_t Merge(std::uint64_t acc, std::uint64_t lane) {
    acc ^= Round(0, lane);
    return acc * kPrime1 + kPrime4;
}

// Four independent lanes over 32-byte stripes, so that the loop runs at memory speed.
// Returns where the whole stripes end.
const char* Stripes(std::uint64_t (&v)[4], const char* p, const char* end) {
    std::uint64_t v1 = v[0], v2 = v[1], v3 = v[2], v4 = v[3];
    for (; end - p >= static_cast<std::ptrdiff_t>(kStripe); p += kStripe) {
        v1 = Round(v1, Load64(p));
        v2 = Round(v2, Load64(p + 8));
        v3 = Round(v3, Load64(p + 16));
        v4 = Round(v4, Load64(p + 24));
    }
    v[0] = v1, v[1] = v2, v[2] = v3, v[3] = v4;
    return p;
}

// The lanes merged (when there were whole stripes), the mix of the last bytes (fewer
// than a stripe) and an avalanche.
std::uint64_t Finish(const std::uint64_t (&v)[4], std::uint64_t total, const char* p, const char* end) {
    std::uint64_t h;
    if (total >= kStripe) {
        h = Rotate(v[0], 1) + Rotate(v[1], 7) + Rotate(v[2], 12) + Rotate(v[3], 18);
        h = Merge(Merge(Merge(Merge(h, v[0]), v[1]), v[2]), v[3]);
    } else {
        h = kPrime5;
    }
    // The total counts the bytes of the stripes too, not just the tail from p.
    h += total;
    // After its one stripe a 45-byte content has 13 bytes left: one round here, then five single
    // bytes below.
    for (; p + 8 <= end; p += 8) h = Rotate(h ^ Round(0, Load64(p)), 27) * kPrime1 + kPrime4;
    for (; p < end; ++p)
        h = Rotate(h ^ (static_cast<unsigned char>(*p) * kPrime5), 11) * kPrime1;
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    h *= kPrime3;
    h ^= h >> 32;
    return h;
}

// The last lane wraps modulo 2^64, which is well defined for unsigned values.
constexpr std::uint64_t kFirstLanes[4] = {kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1};

}  // namespace

std::uint64_t ContentHash(std::string_view bytes) {
    std::uint64_t v[4] = {kFirstLanes[0], kFirstLanes[1], kFirstLanes[2], kFirstLanes[3]};
    const char* const end = bytes.data() + bytes.size();
    const char* const rest = Stripes(v, bytes.data(), end);
    return Finish(v, bytes.size(), rest, end);
}

CContentHasher::CContentHasher() { std::copy(std::begin(kFirstLanes), std::end(kFirstLanes), m_lanes); }

void CContentHasher::Add(std::string_view bytes) {
    m_nTotal += bytes.size();
    if (m_nPending > 0) {
        // With 20 bytes pending and 50 added, 12 complete the stripe, 32 go straight through the
        // lanes and 6 become the new pending bytes.
        const std::size_t n = std::min(kStripe - m_nPending, bytes.size());
        std::memcpy(m_pending + m_nPending, bytes.data(), n);
        m_nPending += n;
        bytes.remove_prefix(n);
        if (m_nPending < kStripe) return;
        Stripes(m_lanes, m_pending, m_pending + kStripe);
        m_nPending = 0;
    }
    const char* const end = bytes.data() + bytes.size();
    const char* const rest = Stripes(m_lanes, bytes.data(), end);
    // Nothing is pending at this point and Stripes leaves fewer than 32 bytes, so the rest fits
    // the buffer.
    m_nPending = static_cast<std::size_t>(end - rest);
    std::memcpy(m_pending, rest, m_nPending);
}

// The lanes and pending bytes aren't changed, so more parts may be added afterwards and the hash
// taken again.
std::uint64_t CContentHasher::Finish() const {
    return qf::Finish(m_lanes, m_nTotal, m_pending, m_pending + m_nPending);
}

}  // namespace qf
