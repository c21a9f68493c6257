#pragma once
// Undoing a kept run (kept_runs.h): every file the run changed gets its former content
// back, when it still holds exactly what the run wrote.
//
// The undo first reads every record of the run and every file: a file whose identity,
// size or hash differs from what the run wrote is left alone, and one that already
// holds its former content is done. Each former content is made again from the file
// and the kept bytes and checked against the hash the run recorded; a single mismatch,
// or a ledger that is damaged, cut short or not the user's own, refuses the whole undo
// before any file is written. Then the files are written back one by one through the
// journal, as an edit is, so that a crash during the undo loses nothing, and the undo
// is kept as a run of its own, which can be undone in turn. A run undone whole is no
// longer kept. The run is held for the whole undo: a second program is refused.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/kept_runs.h"

namespace qf {

struct CUndoFile {
    enum class Outcome {
        Restored,     // the former content is back
        AlreadyBack,  // the file held its former content already
        LeftAlone,    // changed, replaced or removed since the run; strReason says how
        Failed,       // writing it back failed; strReason says why; it is as it was
    };
    Outcome outcome = Outcome::Restored;
    std::string strPath;
    std::string strReason;
};

struct CUndoOptions {
    bool bDurable = false;
    bool bKeep = true;  // keep the undo as a run, so that it can be undone
    CUndoLimits limits;
    const std::atomic<bool>* pCancel = nullptr;  // set: stop before the next file
};

struct CUndoEvents {
    // Files checked or written so far, of 'total', in two rounds: checking, writing.
    std::function<void(bool writing, std::size_t done, std::size_t total)> progress;
};

enum class UndoStatus {
    Done,       // every file was put back or held its former content already
    Partly,     // some files were left alone or failed (see the files)
    Cancelled,  // stopped by the user; the files not reached are as they were
    NoRun,      // no such run, or none kept
    Busy,       // another program is undoing or forgetting it
    Refused,    // its journal cannot be trusted, or does not match: nothing written
    NoRoom,     // the journal of the undo does not fit: nothing written
};

struct CUndoResult {
    UndoStatus status = UndoStatus::Done;
    std::string strRunId;      // the run undone
    std::string strMessage;    // for NoRun, Busy, Refused, NoRoom: what to tell
    std::string strKeepNote;   // the undo run could not be kept (CRunKeeper::End)
    std::vector<CUndoFile> files;  // in the run's order
    unsigned nRestored = 0;
};

// Undoes the run 'runId' kept in 'stateFolder' (its newest run when 'runId' is empty).
CUndoResult UndoRun(const std::string& stateFolder, const std::string& runId,
                    const CUndoOptions& options, const CUndoEvents& events);

// "Undid run ID: N files put back" and the like, for the end of an undo; without the
// id, "Run undone: N files put back".
std::string UndoSummaryText(const CUndoResult& result, bool withId = true);

// "No run with the id RUN is kept for undo.": what --undo and --forget say of a run id
// that names no kept run.
std::string NoSuchRunText(std::string_view runId);
// One line for a file that was not put back: "PATH: left alone: it has changed since".
std::string UndoFileText(const CUndoFile& file);

}  // namespace qf
