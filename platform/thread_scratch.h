#pragma once
// QF_THREAD_SCRATCH: the storage of the buffers a worker keeps between files. They are
// thread_local, so a large file's buffer is not taken fresh again for the next one;
// in the Windows build, whose C++ runtime can end a thread's own objects after it has
// let their storage go (the thread then faults as it ends), each call has its own.

#ifdef _WIN32
#define QF_THREAD_SCRATCH
#else
#define QF_THREAD_SCRATCH thread_local
#endif
