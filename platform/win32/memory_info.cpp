/*
 * Reports the machine's physical memory in bytes, or 0 when the query fails.
 */
#include "platform/memory_info.h"

#include <windows.h>

namespace qf {

std::uint64_t PhysicalMemoryBytes() {
    MEMORYSTATUSEX status;
    status.dwLength = sizeof status;
    return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}

}  // namespace qf
