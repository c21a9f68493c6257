#include <cstdint>

#include "platform/exclusive_file.h"
#include "platform/fault_seam.h"

namespace qf {
namespace {

// From this size a file is mapped: copying it into fresh memory would cost more than
// searching it, and the mapping costs one call however large the file.
constexpr std::uint64_t kMapFrom = std::uint64_t{4} << 20;

}  // namespace

bool CExclusiveFile::ReadContent(std::uint64_t size, CByteBuffer& buffer, CFileMapping& mapping,
                                 std::string_view& content) {
    mapping.Release();
    content = {};
    if (!FileOpAllowed(FileOp::Read)) return false;
    if (size >= kMapFrom && mapping.Map(m_fd, size)) {
        buffer.Clear();
        content = mapping.view();
        return true;
    }
    if (!ReadBytes(size, buffer)) return false;
    content = buffer.view();
    return true;
}

}  // namespace qf
