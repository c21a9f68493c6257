#include "platform/page_memory.h"

#include <sys/mman.h>

namespace qf {

void* TakePages(std::size_t bytes) {
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return nullptr;
    madvise(block, bytes, MADV_HUGEPAGE);  // a hint; no huge pages is not an error
    return block;
}

void ReleasePages(void* block, std::size_t bytes) { munmap(block, bytes); }

}  // namespace qf
