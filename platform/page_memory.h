#pragma once
// Large blocks of memory straight from the system, for buffers of several megabytes.

#include <cstddef>

namespace qf {

// 'bytes' (a multiple of 2 MiB) of zeroed, readable and writable memory, on huge pages
// where the system gives them; nullptr when it cannot be had.
void* TakePages(std::size_t bytes);
// Gives back a block that TakePages returned, with the size it was asked for.
void ReleasePages(void* block, std::size_t bytes);

}  // namespace qf
