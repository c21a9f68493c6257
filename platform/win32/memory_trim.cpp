#include "platform/memory_trim.h"

namespace qf {

// The Windows heap gives whole free segments back by itself.
void GiveBackFreeMemory() {}

// The Windows heap maps large blocks apart already.
void KeepLargeBlocksApart() {}

}  // namespace qf
