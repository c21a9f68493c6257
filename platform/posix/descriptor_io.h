#pragma once
// Reading from a file descriptor, shared by the POSIX implementations of platform/.

#include "platform/byte_buffer.h"

namespace qf {

// Appends everything up to the end of 'fd' to 'bytes'. False with errno set on a read
// failure or when the memory cannot be had (ENOMEM).
bool ReadAllFromDescriptor(int fd, CByteBuffer& bytes);

}  // namespace qf
