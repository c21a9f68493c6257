/*
 * Manages one block of memory that comes from malloc while small and from directly mapped pages
 * once large. Appending, assigning and resizing all go through Reserve, which alone obtains
 * memory, and Release gives it back by the way it was obtained. The mapped flag and the capacity
 * therefore have to change together with the pointer. Moves swap the fields, so ownership stays
 * with exactly one buffer.
 */
#include "platform/byte_buffer.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/page_memory.h"

namespace qf {
namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;
// From this size on the buffer is mapped directly and asks for huge pages.
constexpr std::size_t kMapThreshold = 4 * kHugePage;

std::size_t RoundUp(std::size_t n, std::size_t unit) { return (n + unit - 1) / unit * unit; }
}  // namespace

CByteBuffer::~CByteBuffer() { Release(); }

// The members start out empty, so the swap leaves 'other' empty and still usable.
CByteBuffer::CByteBuffer(CByteBuffer&& other) noexcept { Swap(other); }

CByteBuffer& CByteBuffer::operator=(CByteBuffer&& other) noexcept {
    if (this != &other) {
        Release();
        Swap(other);
    }
    return *this;
}

void CByteBuffer::Swap(CByteBuffer& other) noexcept {
    std::swap(m_data, other.m_data);
    std::swap(m_size, other.m_size);
    std::swap(m_capacity, other.m_capacity);
    std::swap(m_bMapped, other.m_bMapped);
}

void CByteBuffer::Release() {
    if (m_data) {
        // Pages are returned with their length, so m_capacity must be the rounded size that was
        // requested.
        if (m_bMapped)
            ReleasePages(m_data, m_capacity);
        else
            std::free(m_data);
    }
    m_data = nullptr;
    m_size = m_capacity = 0;
    m_bMapped = false;
}

bool CByteBuffer::Reserve(std::size_t capacity) {
    if (capacity <= m_capacity) return true;
    // Grow by half again at least, so repeated appends stay linear.
    std::size_t want = capacity;
    // With a capacity of 1000, a request for 1001 bytes gets 1500.
    if (want < m_capacity + m_capacity / 2) want = m_capacity + m_capacity / 2;
    if (want < 64) want = 64;

    char* fresh = nullptr;
    bool mapped = false;
    if (want >= kMapThreshold) {
        // Whole huge pages: a request of 8 MiB and one byte takes 10 MiB.
        want = RoundUp(want, kHugePage);
        fresh = static_cast<char*>(TakePages(want));
        if (!fresh) return false;
        mapped = true;
    } else {
        fresh = static_cast<char*>(std::malloc(want));
        if (!fresh) return false;
    }
    if (m_size) std::memcpy(fresh, m_data, m_size);
    // Release sets the size to zero, so it is saved first. The old block is given up only after
    // the new one is filled, which keeps the content intact when memory runs out.
    const std::size_t size = m_size;
    Release();
    m_data = fresh;
    m_size = size;
    m_capacity = want;
    m_bMapped = mapped;
    return true;
}

bool CByteBuffer::Resize(std::size_t size) {
    if (!Reserve(size)) return false;
    m_size = size;
    return true;
}

bool CByteBuffer::Assign(std::string_view bytes) {
    // With the size at zero, growing copies none of the old content; if it fails, the buffer is
    // left empty.
    m_size = 0;
    return Append(bytes);
}

bool CByteBuffer::Append(std::string_view bytes) {
    if (!Reserve(m_size + bytes.size())) return false;
    // An empty view may have a null pointer, which memcpy must not be given even for zero bytes.
    if (!bytes.empty()) std::memcpy(m_data + m_size, bytes.data(), bytes.size());
    m_size += bytes.size();
    return true;
}

}  // namespace qf
