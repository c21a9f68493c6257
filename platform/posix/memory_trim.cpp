/*
 * Asks glibc to return free heap memory to the system; elsewhere it does nothing.
 */
#include "platform/memory_trim.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace qf {

void GiveBackFreeMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace qf
