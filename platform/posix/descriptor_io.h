#pragma once
// Reading from and writing to a file descriptor, shared by the POSIX implementations of
// platform/.

#include <cstddef>
#include <cstdint>

#include "platform/byte_buffer.h"

namespace qf {

// The most bytes one write call passes to the kernel: a write of hundreds of MiB into
// new parts of a file was measured to take several times as long as the same bytes
// written a MiB at a time (a ledger record of a large file, the growth of a file).
inline constexpr std::size_t kLargestWrite = std::size_t{1} << 20;

// Appends everything up to the end of 'fd' to 'bytes'. False with errno set on a read
// failure or when the memory cannot be had (ENOMEM).
bool ReadAllFromDescriptor(int fd, CByteBuffer& bytes);

// Reads exactly 'size' bytes of 'fd' at 'offset'. False with errno set on a read
// failure, or EIO when the file ends before.
bool ReadExactlyAt(int fd, std::uint64_t offset, void* into, std::size_t size);

}  // namespace qf
