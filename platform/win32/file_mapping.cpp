#include "platform/file_mapping.h"

#include <cerrno>

namespace qf {

// Files are read here: a mapped view would need the in-page errors of a file cut
// shorter meanwhile caught as structured exceptions around every search.
bool CFileMapping::Map(std::intptr_t, std::uint64_t) {
    errno = ENOSYS;
    return false;
}

bool CFileMapping::Lost() const { return false; }

void CFileMapping::Release() {}

}  // namespace qf
