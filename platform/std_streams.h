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

// True when the stream is a terminal (a console window on Windows).
bool IsTerminal(StdStream stream);

// Writes all of 'bytes' unbuffered; stops quietly at the first failure.
void WriteUnbuffered(StdStream stream, std::string_view bytes);

// Appends everything up to the end of standard input to 'bytes'. False with errno set
// on a read failure or when the memory cannot be had (ENOMEM).
bool ReadStandardInput(CByteBuffer& bytes);

}  // namespace qf
