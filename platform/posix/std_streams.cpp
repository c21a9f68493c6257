/*
 * Maps the standard streams to their descriptors and moves bytes through them with plain system
 * calls. The readers share one pattern: retry after EINTR, accept short reads and leave the cause
 * of failure in errno.
 */
#include "platform/std_streams.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/posix/descriptor_io.h"

namespace qf {
namespace {

int DescriptorOf(StdStream stream) {
    switch (stream) {
        case StdStream::Input:
            return STDIN_FILENO;
        case StdStream::Output:
            return STDOUT_FILENO;
        case StdStream::Error:
            break;
    }
    return STDERR_FILENO;
}

}  // namespace

void UseBinaryStandardStreams() {}

void BufferStandardOutput() {
    // stdout uses the buffer until the program exits, so it must be static. setvbuf has to come
    // before any other operation on the stream.
    static char buffer[1 << 16];
    // On a terminal each finished line appears at once; a pipe or file gets blocks of up to 65536
    // bytes.
    std::setvbuf(stdout, buffer, IsTerminal(StdStream::Output) ? _IOLBF : _IOFBF, sizeof buffer);
}

void PrepareConsoleOutput() {}

bool IsTerminal(StdStream stream) { return isatty(DescriptorOf(stream)) != 0; }

bool TakesEscapeCodes(StdStream stream) { return IsTerminal(stream); }

void WriteUnbuffered(StdStream stream, std::string_view bytes) {
    const int fd = DescriptorOf(stream);
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

bool ReadAllFromDescriptor(int fd, CByteBuffer& bytes) {
    constexpr std::size_t kChunk = 1 << 16;
    for (;;) {
        if (!bytes.Reserve(bytes.size() + kChunk)) {
            errno = ENOMEM;
            return false;
        }
        // Reserve made room for a whole chunk past size(); Resize then counts only what arrived.
        // After a first read of 100 bytes, the next one lands at offset 100.
        const ssize_t n = read(fd, bytes.data() + bytes.size(), kChunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        bytes.Resize(bytes.size() + static_cast<std::size_t>(n));
    }
}

bool ReadStandardInput(CByteBuffer& bytes) { return ReadAllFromDescriptor(STDIN_FILENO, bytes); }

// pread takes its own offset and leaves the descriptor's file position alone.
bool ReadExactlyAt(int fd, std::uint64_t offset, void* into, std::size_t size) {
    auto* p = static_cast<char*>(into);
    while (size) {
        const ssize_t n = pread(fd, p, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // End of file sets no errno, so a file that is too short is reported as EIO.
            if (n == 0) errno = EIO;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

}  // namespace qf
