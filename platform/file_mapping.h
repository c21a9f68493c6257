#pragma once
// A file's bytes read in place, from the system's cache of the file, instead of being
// copied into fresh memory: for large files, whose copy costs more than the search.
//
// Another program may cut the file shorter while it is mapped. The bytes past its new
// end then read as zeros instead of stopping the program, and Lost() tells it: what
// was made from such a view must not be written anywhere. The view also shows what
// is written to the file after it was mapped, so a caller that writes the file keeps
// the former bytes it needs elsewhere.

#include <cstdint>
#include <string_view>

namespace qf {

class CFileMapping {
public:
    CFileMapping() = default;
    ~CFileMapping() { Release(); }
    CFileMapping(const CFileMapping&) = delete;
    CFileMapping& operator=(const CFileMapping&) = delete;

    // Maps the first 'size' bytes of the open file 'handle' (a descriptor, or a handle
    // on Windows), read-only. False, with errno set, where it cannot be mapped (no
    // room to guard it, a system without mappings here): read the file instead.
    bool Map(std::intptr_t handle, std::uint64_t size);
    std::string_view view() const { return {static_cast<const char*>(m_pData), m_nSize}; }
    bool IsMapped() const { return m_pData != nullptr; }
    // True when part of the file went away while mapped (its bytes read as zeros).
    bool Lost() const;
    void Release();

private:
    void* m_pData = nullptr;
    std::size_t m_nSize = 0;
    int m_nSlot = -1;
};

}  // namespace qf
