#include "platform/memory_trim.h"

namespace qf {

// The Windows heap gives whole free segments back by itself.
void GiveBackFreeMemory() {}

}  // namespace qf
