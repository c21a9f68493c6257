#pragma once
// Runs kept for undo: when an edit run ends, its ledgers, which hold the former bytes of
// everything it changed, move into a folder of their own under the state folder,
//
//   STATE/runs/<run id>/run.info      when, where, which edits (text, see below)
//   STATE/runs/<run id>/*.ledger      the run's ledgers, every record done
//
// and stay until the run is undone, forgotten, or dropped as older runs are when the
// kept runs pass their limits (the number of runs, and the bytes their ledgers hold).
// A run that changed nothing keeps nothing. run.info is held under an exclusive lock
// while a run is undone or forgotten, so that two programs never work on one run.
//
// run.info is plain text, a field a line: "quillforge-run 1", then "when" (seconds
// since 1970), "where" and "edits" (one criterion a line, as a criteria list file
// writes it), each after a tab; texts are escaped as criteria list files escape them.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/criterion.h"
#include "engine/ledger.h"

namespace qf {

// How much is kept at most: the newest nRuns runs, and no more bytes than the smaller
// of nMostBytes and a tenth of the free space of the state folder's file system.
struct CUndoLimits {
    unsigned nRuns = 20;
    std::uint64_t nMostBytes = std::uint64_t{2} << 30;
};

struct CRunDescription {
    std::string strWhere;  // the folder and filter searched, or the files' source
    std::vector<EditCriterion> edits;
    std::string strUndoes;  // for an undo: the id of the run it undid
};

// A kept run as listed.
struct CKeptRun {
    std::string strId;
    std::string strFolder;  // its folder, ending in "/"
    std::int64_t nWhen = 0;
    std::string strWhere;
    std::vector<EditCriterion> edits;
    std::string strUndoes;
    std::size_t nFiles = 0;   // the files its ledgers hold a record of
    std::uint64_t nBytes = 0;  // the size of its ledgers
};

// STATE/runs/
std::string KeptRunsFolder(const std::string& stateFolder);

// The kept runs, newest first. A run whose folder cannot be read is left out. Without
// 'count', nFiles and nBytes stay 0 and no ledger is read.
std::vector<CKeptRun> ListKeptRuns(const std::string& stateFolder, bool count = true);
// The newest kept run, counted; false when none is kept.
bool NewestKeptRun(const std::string& stateFolder, CKeptRun& run);

// The line quillforge-batch --runs prints for a run: its id, then, tab-separated, when
// (local time), where, the edits, the files changed, the bytes kept.
std::string KeptRunLine(const CKeptRun& run);
// The edits on one line: "replace 'a' 'b'; line-end ';'".
std::string EditsText(std::span<const EditCriterion> edits);

enum class RunLock { Locked, Missing, Busy, Refused, Failed };

// An exclusive hold on a kept run's run.info, released when it is destroyed.
class CRunHold {
public:
    CRunHold() = default;
    ~CRunHold();
    CRunHold(const CRunHold&) = delete;
    CRunHold& operator=(const CRunHold&) = delete;
    // Missing: no such run; Busy: another program holds it; Refused: not this user's
    // own, or writable by others.
    RunLock Take(const std::string& stateFolder, const std::string& runId);

private:
    std::unique_ptr<CJournalFile> m_pInfo;  // run.info, open and locked
};

// Removes a kept run whole: its folder is first renamed out of the list, so a crash
// halfway leaves no run half there. With the hold already taken by the caller.
bool RemoveKeptRun(const std::string& stateFolder, const std::string& runId);

// Keeps one run: made at its start, ended once every session of the run has closed
// its ledger.
class CRunKeeper {
public:
    // With 'keep' false, or a folder that cannot be made, the run keeps nothing and
    // its ledgers are deleted at their close, as before.
    CRunKeeper(std::string stateFolder, const CRunDescription& description, bool keep,
               CUndoLimits limits);
    CRunKeeper(const CRunKeeper&) = delete;
    CRunKeeper& operator=(const CRunKeeper&) = delete;

    const std::string& RunId() const { return m_strRunId; }
    // For each session's ledger.
    CLedgerRun LedgerRun() const;
    // Drops what the limits no longer allow, this run included when it alone is over
    // them. Returns a line to tell the user when the run was to be kept and is not
    // ("" otherwise).
    std::string End();

private:
    std::string m_strState;
    std::string m_strRunId;
    std::string m_strFolder;  // empty: nothing is kept
    CUndoLimits m_limits;
    std::shared_ptr<std::atomic<bool>> m_pIncomplete;
    bool m_bEnded = false;
};

}  // namespace qf
