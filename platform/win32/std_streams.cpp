/*
 * Sets up the standard streams and moves bytes through them. The setup works partly on the C
 * library's streams and partly on the console behind the handles, while WriteUnbuffered and
 * ReadStandardInput use the handles directly. Raw writes therefore overtake text still waiting in
 * stdout's buffer unless it is flushed first. BufferStandardOutput must run before anything is
 * written to stdout, and TakesEscapeCodes reports the mode that PrepareConsoleOutput tries to
 * switch on.
 */
#include "platform/std_streams.h"

#include "platform/win32/wide_path.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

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

// In text mode the C library would turn each '\n' written into "\r\n" and take a Ctrl-Z in the
// input as its end.
void UseBinaryStandardStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

void BufferStandardOutput() {
    // Static because stdout keeps using the buffer until the program's final flush.
    static char buffer[1 << 16];
    if (IsTerminal(StdStream::Output)) std::setvbuf(stdout, nullptr, _IONBF, 0);
    else std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
}

namespace {
// Kept global because an atexit handler takes no arguments; 0 means there is nothing to restore.
UINT g_formerOutputCodePage = 0;
void RestoreOutputCodePage() {
    if (g_formerOutputCodePage) SetConsoleOutputCP(g_formerOutputCodePage);
}
}  // namespace

void PrepareConsoleOutput() {
    if (!IsTerminal(StdStream::Output) && !IsTerminal(StdStream::Error)) return;
    // The console shows the program's bytes as UTF-8, not in its own code page (437,
    // 850, ...), and gets its former code page back when the program ends.
    const UINT former = GetConsoleOutputCP();
    if (former != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
        g_formerOutputCodePage = former;
        std::atexit(RestoreOutputCodePage);
    }
    for (const StdStream stream : {StdStream::Output, StdStream::Error}) {
        DWORD mode = 0;
        const HANDLE handle = HandleOf(stream);
        // A redirected stream has no console mode and is skipped. The flag is added to the present
        // mode, so the other settings stay.
        if (GetConsoleMode(handle, &mode) && !(mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING))
            SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    }
}

bool IsTerminal(StdStream stream) {
    DWORD mode = 0;
    return GetConsoleMode(HandleOf(stream), &mode) != 0;
}

bool TakesEscapeCodes(StdStream stream) {
    DWORD mode = 0;
    return GetConsoleMode(HandleOf(stream), &mode) && (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

// One write may take only part of the bytes: if 4 of 10 go out, the loop continues with the other
// 6. An error ends it silently, dropping the rest.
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
        // Room is reserved before each read because ReadFile writes past the current size; Resize
        // then takes in just the n bytes that arrived. Input is added after what the buffer
        // already holds.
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
