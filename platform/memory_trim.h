#pragma once
// Handing the heap's free memory back to the system once a large job's lists are freed.

namespace qf {

// Returns the free pages at the heap's top and inside it to the system, so that the
// process's resident size falls back after a run over many files. Where the C library
// keeps no such pages, or gives them back by itself, it does nothing.
void GiveBackFreeMemory();

// Makes every large block (a list's array of a million entries) a mapping of its own
// that goes back to the system the moment it is freed, instead of letting the C
// library raise that size as it sees large blocks come and go and then place them in
// the heap, where the small blocks around them keep their pages. Called once, at the
// window's start.
void KeepLargeBlocksApart();

}  // namespace qf
