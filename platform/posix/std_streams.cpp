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
    static char buffer[1 << 16];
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
        const ssize_t n = read(fd, bytes.data() + bytes.size(), kChunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        bytes.Resize(bytes.size() + static_cast<std::size_t>(n));
    }
}

bool ReadStandardInput(CByteBuffer& bytes) { return ReadAllFromDescriptor(STDIN_FILENO, bytes); }

}  // namespace qf
