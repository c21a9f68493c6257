#pragma once
// The process's standard input, output and error, below the C library's buffers.

#include <string_view>

#include "platform/byte_buffer.h"

namespace qf {

enum class StdStream { Input, Output, Error };

// Makes the C library's standard streams pass every byte as it is: on Windows they
// would otherwise turn each LF into CR LF, which would change a diff's bytes. Nothing
// to do on POSIX systems.
void UseBinaryStandardStreams();

// Buffers standard output for the program's reports: in large writes to a pipe or file,
// line by line to a terminal (unbuffered to a Windows console, whose C library has no
// line buffering), so a report line always shows before the messages that follow it.
void BufferStandardOutput();

// Makes a terminal show the program's UTF-8 text as it is and take the escape codes of
// the progress bar and colours. On Windows the console's output code page is UTF-8
// until the program ends, and virtual-terminal processing is turned on where the
// console has it. Nothing to do on POSIX systems.
void PrepareConsoleOutput();

// True when the stream is a terminal (a console window on Windows).
bool IsTerminal(StdStream stream);
// True when the stream is a terminal that takes escape codes (cursor moves, colours):
// any terminal on POSIX systems; on Windows a console with virtual-terminal
// processing on.
bool TakesEscapeCodes(StdStream stream);

// Writes all of 'bytes' unbuffered; stops quietly at the first failure.
void WriteUnbuffered(StdStream stream, std::string_view bytes);

// Appends everything up to the end of standard input to 'bytes'. False with errno set
// on a read failure or when the memory cannot be had (ENOMEM).
bool ReadStandardInput(CByteBuffer& bytes);

}  // namespace qf
