#include "platform/memory_trim.h"

// Any C library header tells whether the library is glibc, the one with these calls.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace qf {

void GiveBackFreeMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void KeepLargeBlocksApart() {
#if defined(__GLIBC__)
    // 256 KiB, fixed: setting it turns the C library's moving threshold off.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

}  // namespace qf
