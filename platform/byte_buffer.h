#pragma once
// A growable byte buffer that keeps its memory between uses.
//
// First use of fresh memory is slow (page faults), so a worker keeps its buffers for
// the whole run and a large buffer asks the kernel for transparent huge pages.

#include <cstddef>
#include <string_view>

namespace qf {

class CByteBuffer {
public:
    CByteBuffer() = default;
    ~CByteBuffer();
    CByteBuffer(const CByteBuffer&) = delete;
    CByteBuffer& operator=(const CByteBuffer&) = delete;
    CByteBuffer(CByteBuffer&& other) noexcept;
    CByteBuffer& operator=(CByteBuffer&& other) noexcept;

    // Makes room for at least 'capacity' bytes, keeping the content. False when the
    // memory cannot be had; the buffer is then unchanged.
    bool Reserve(std::size_t capacity);
    // Sets the size; new bytes are not initialised. False when out of memory.
    bool Resize(std::size_t size);
    bool Assign(std::string_view bytes);
    bool Append(std::string_view bytes);
    void Clear() { m_size = 0; }
    void Swap(CByteBuffer& other) noexcept;

    char* data() { return m_data; }
    const char* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    std::size_t capacity() const { return m_capacity; }
    bool empty() const { return m_size == 0; }
    std::string_view view() const { return {m_data, m_size}; }

private:
    void Release();
    char* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
    bool m_bMapped = false;
};

}  // namespace qf
