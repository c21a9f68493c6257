#pragma once
// A seam through which a test makes a chosen file operation fail (or stops the
// process there) to show what the caller does about it. Production code never sets
// a hook; the check is one relaxed atomic load.

#include <atomic>
#include <functional>

namespace qf {

enum class FileOp {
    Open,
    Size,
    Read,
    Reserve,
    Write,
    Truncate,
    Close,
    JournalWrite,   // appending a record with the former bytes to the ledger
    JournalMark,    // marking the ledger record done
    Check,          // looking whether the file is still as it was read
};

// Returns false to make the operation fail. Called on the thread doing the operation.
using FileOpHook = std::function<bool(FileOp)>;

// Installs (or, with an empty hook, removes) the hook. Not to be changed while
// file operations run on other threads.
void SetFileOpHook(FileOpHook hook);

// True when the operation may go ahead.
bool FileOpAllowed(FileOp op);

}  // namespace qf
