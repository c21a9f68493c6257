#include "platform/std_streams.h"

#include "platform/win32/wide_path.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>

namespace qf {
namespace {

HANDLE HandleOf(StdStream stream) {
    switch (stream) {
        case StdStream::Input:
            return GetStdHandle(STD_INPUT_HANDLE);
        case StdStream::Output:
            return GetStdHandle(STD_OUTPUT_HANDLE);
        case StdStream::Error:
            break;
    }
    return GetStdHandle(STD_ERROR_HANDLE);
}

}  // namespace

void UseBinaryStandardStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

bool IsTerminal(StdStream stream) {
    DWORD mode = 0;
    return GetConsoleMode(HandleOf(stream), &mode) != 0;
}

void WriteUnbuffered(StdStream stream, std::string_view bytes) {
    const HANDLE handle = HandleOf(stream);
    while (!bytes.empty()) {
        DWORD n = 0;
        if (!WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) || n == 0)
            return;
        bytes.remove_prefix(n);
    }
}

bool ReadStandardInput(CByteBuffer& bytes) {
    const HANDLE handle = HandleOf(StdStream::Input);
    constexpr std::size_t kChunk = 1 << 16;
    for (;;) {
        if (!bytes.Reserve(bytes.size() + kChunk)) {
            errno = ENOMEM;
            return false;
        }
        DWORD n = 0;
        if (!ReadFile(handle, bytes.data() + bytes.size(), kChunk, &n, nullptr)) {
            if (GetLastError() == ERROR_BROKEN_PIPE) return true;  // the writer closed its end
            return Failed();
        }
        if (n == 0) return true;
        bytes.Resize(bytes.size() + n);
    }
}

}  // namespace qf
