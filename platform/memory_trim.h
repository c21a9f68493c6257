#pragma once
// Handing the heap's free memory back to the system once a large job's lists are freed.

namespace qf {

// Returns the free pages at the heap's top and inside it to the system, so that the
// process's resident size falls back after a run over many files. Where the C library
// keeps no such pages, or gives them back by itself, it does nothing.
void GiveBackFreeMemory();

}  // namespace qf
