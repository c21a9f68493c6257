#include "batch/file_list.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/byte_buffer.h"

namespace qf {
namespace {

bool ReadAllFrom(int fd, CByteBuffer& bytes) {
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

}  // namespace

bool ReadFileList(const std::string& source, bool nulSeparated, std::vector<std::string>& paths) {
    CByteBuffer bytes;
    if (source == "-") {
        if (!ReadAllFrom(STDIN_FILENO, bytes)) return false;
    } else {
        const int fd = open(source.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        const bool read = ReadAllFrom(fd, bytes);
        const int error = errno;
        close(fd);
        errno = error;
        if (!read) return false;
    }
    const char separator = nulSeparated ? '\0' : '\n';
    std::string_view rest = bytes.view();
    while (!rest.empty()) {
        const std::size_t end = rest.find(separator);
        const std::string_view item = rest.substr(0, end);
        if (!item.empty()) paths.emplace_back(item);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    }
    return true;
}

}  // namespace qf
