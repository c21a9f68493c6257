/*
 * Takes zeroed pages straight from the system; a release frees the whole block, whatever size is
 * passed.
 */
#include "platform/page_memory.h"

#include <windows.h>

namespace qf {

void* TakePages(std::size_t bytes) {
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void ReleasePages(void* block, std::size_t) { VirtualFree(block, 0, MEM_RELEASE); }

}  // namespace qf
