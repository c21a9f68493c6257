#pragma once
// What the machine has, for limits that scale with it.

#include <cstdint>

namespace qf {

// The physical memory in bytes; 0 when the system does not tell.
std::uint64_t PhysicalMemoryBytes();

}  // namespace qf
