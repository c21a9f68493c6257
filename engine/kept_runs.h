#pragma once
// Runs kept for undo: when an edit run ends, its ledgers, which hold the former bytes of
// everything it changed, move into a folder of their own under the state folder,
//
//   STATE/runs/<run id>/run.info      when, where, which edits (text, see below)
//   STATE/runs/<run id>/*.ledger      the run's ledgers, every record done
//   STATE/runs/<run id>/run.end       how and in which order it ended, what it holds
//   STATE/runs/.order                 the number of the last run that ended
//
// and stay until the run is undone, forgotten, or dropped as older runs are when the
// kept runs pass their limits (the number of runs, and the bytes their ledgers hold).
// A run that changed nothing keeps nothing.
//
// A run's life, and who makes each move:
//   begun    CRunKeeper's constructor writes run.info and holds it locked while the run
//            goes on; the run is not listed, undone or dropped yet.
//   ended    CRunKeeper::End writes run.end (finished, or stopped by the user or a
//            signal) with the next order number, then lets run.info go.
//   killed   a begun run whose run.info no process holds: the next start's playback
//            (journal.h) settles its ledgers, moves them in and ends it as interrupted
//            (EndInterruptedRuns).
//   held     CRunHold locks run.info while a run is undone or forgotten, so that two
//            programs never work on one run.
//   gone     RemoveKeptRun renames the folder out of the list first, then empties it;
//            what a crash leaves of that goes at the next start or forget.
// "Newest" is the highest order number: the order the runs ended in, which no clock
// can reverse. Runs kept by an older version of the program have no run.end; they
// count as older than every run that has one, in the order of their ids.
//
// run.info is plain text, a field a line: "quillforge-run 2" ("1" from older versions),
// then "when" (seconds since 1970), "where" and "edits" (one criterion a line, as a
// criteria list file writes it), each after a tab; texts are escaped as criteria list
// files escape them. run.end is text too: "quillforge-run-end 1", then "order",
// "ended" (finished, stopped or interrupted), "files" (the files it changed) and one
// "ledger" line for each ledger it holds.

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

// How a run came to its end.
enum class RunEnding {
    Finished,     // every file was done
    Stopped,      // stopped by the user or a signal, between files
    Interrupted,  // killed or crashed; ended by the next start
};

// A kept run as listed.
struct CKeptRun {
    std::string strId;
    std::string strFolder;  // its folder, ending in "/"
    std::int64_t nWhen = 0;
    std::string strWhere;
    std::vector<EditCriterion> edits;
    std::string strUndoes;
    std::uint64_t nOrder = 0;  // 0: kept by an older version, before every numbered run
    RunEnding ending = RunEnding::Finished;
    std::vector<std::string> ledgers;  // the ledgers run.end names (none for older runs)
    std::size_t nFiles = 0;   // the files it changed
    std::uint64_t nBytes = 0;  // the size of its ledgers
};

// STATE/runs/
std::string KeptRunsFolder(const std::string& stateFolder);

// The kept runs, newest first. A run whose folder cannot be read, or that has not
// ended yet, is left out. Without 'count', nFiles and nBytes stay 0; with it, they come
// from run.end and the ledgers' sizes, and only a run kept by an older version has its
// records read.
std::vector<CKeptRun> ListKeptRuns(const std::string& stateFolder, bool count = true);
// The newest kept run, counted; false when none is kept.
bool NewestKeptRun(const std::string& stateFolder, CKeptRun& run);

// The line quillforge-batch --runs prints for a run: its id, then, tab-separated, when
// (local time), where, the edits, the files changed, the bytes kept, and "stopped" or
// "interrupted" for a run that did not finish. Unless 'whole', edits longer than
// kRunEditsShown bytes are cut there (at a character's start) and end in "...".
inline constexpr std::size_t kRunEditsShown = 200;
std::string KeptRunLine(const CKeptRun& run, bool whole = false);
// The edits on one line: "replace 'a' 'b'; line-end ';'"; a replace with options names
// them as the batch tool's flags: "replace -E -i 'a+' 'b'".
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
// Removes what removals stopped halfway left behind.
void RemoveLeftovers(const std::string& stateFolder);

// The folder a run is kept in, ending in "/", when that run was begun with keeping on
// and has not been removed; "" otherwise.
std::string BegunRunFolder(const std::string& stateFolder, const std::string& runId);
// Ends every begun run that no program holds any more (killed or crashed) as
// interrupted, once none of its ledgers waits in the journal folder: 'waiting' names
// the runs that still have one there. A killed run that kept nothing is removed. Used
// by playback at every start.
void EndInterruptedRuns(const std::string& stateFolder, const std::vector<std::string>& waiting);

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
    // Records how the run ended and drops what the limits no longer allow, this run
    // included when it alone is over them. 'files' is the number of files the run
    // changed (kCountFiles: count them from the ledgers). Returns a line to tell the
    // user when the run was to be kept and is not ("" otherwise): "This run cannot be
    // undone: REASON".
    static constexpr std::size_t kCountFiles = static_cast<std::size_t>(-1);
    std::string End(RunEnding ending = RunEnding::Finished, std::size_t files = kCountFiles);

private:
    std::string m_strState;
    std::string m_strRunId;
    std::string m_strFolder;  // empty: nothing is kept
    std::string m_strProblem;  // why the run cannot be kept, found at its start
    CUndoLimits m_limits;
    std::shared_ptr<std::atomic<bool>> m_pIncomplete;
    std::shared_ptr<std::atomic<unsigned>> m_pPending;
    std::unique_ptr<CJournalFile> m_pInfo;  // run.info, locked while the run goes on
    bool m_bEnded = false;
};

}  // namespace qf
