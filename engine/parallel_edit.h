#pragma once
// The edit run of the batch tool and of the window's preview: every criterion on every
// file of a list, several files at once on the machine's cores, ending with the bytes
// and the outcomes that the window's edit job gives for the same criteria and files.
//
// Each file is edited by one chain of all criteria (CEditSession::ApplyAll): one read,
// at most one write. List entries that name the same file (the same path again, a
// hard or symbolic link to it: the same device and inode) form one group, and the
// chain runs once, on the group's primary entry (PrimaryPathOf in same_file.h); every
// other entry of the group gets SameFile. Each worker has its own session and ledger.
// Files much larger than the rest go through one shared session, one at a time, so
// that the memory of a run stays within a small multiple of its largest file.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content_edits.h"
#include "engine/criterion.h"
#include "engine/file_edit_status.h"
#include "engine/ledger.h"

namespace qf {

struct CEditRunOptions {
    bool bWrite = true;         // false: the dry run, which writes nothing anywhere
    bool bDurable = false;      // flush the journal and each file to the disk
    bool bDiff = false;         // build a unified diff of each file that changes
    unsigned nWorkers = 0;      // 0: one per core
    std::string strJournalFolder;
    CLedgerRun ledgerRun;  // the run the workers' ledgers belong to (kept_runs.h)
    std::uint64_t nMaxFileSize = 0;  // 0: the engine's default
    // The folders the files were gathered from (absolute, free of links): a file
    // reached through a link out of all of them is not edited. Empty: none such.
    std::vector<std::string> chosenFolders;
    // The folders (each ending in "/") a path is named from in its diff (DiffName in
    // unified_diff.h); a path under none of them is named as it stands.
    std::vector<std::string> diffBases;
    // Set on any thread to stop the run: no file is begun after it, and the run ends
    // once the files being edited are done. Every entry of a file that was edited is
    // still handed out, in list order, the others not. Null: the run goes to its end.
    const std::atomic<bool>* pCancel = nullptr;
    // While this points at true, a file whose edit met a file-access message holds the
    // run: no file is begun until that file has been handed out (its fileDone event has
    // returned), so that a question about it comes before any file begun after it.
    // Files begun before it go on. Null, or false: nothing holds.
    const std::atomic<bool>* pHoldOnMessage = nullptr;
    LineBreaks lineBreaks = LineBreaks::CrLf;
};

// A file-access message: the path it names and, when known, why.
struct CFileMessage {
    std::string strPath;
    std::string strReason;
};

// One list entry, handed out once it and every entry before it are done.
struct CFileDone {
    std::size_t nIndex = 0;
    FileEditStatus status = FileEditStatus::Unchanged;  // the report's outcome (ReportStatus)
    // The entry the file was edited under: nIndex itself, or for a SameFile entry the
    // primary entry of its file, whose path its report line names.
    std::size_t nSameAs = 0;
    // With the primary entry of each file: the paths of the file-access messages its
    // edits met, in order, its diff (named by the primary's path), and its Updated
    // outcomes.
    std::span<const CFileMessage> messages;
    std::string_view diff;
    unsigned nFileChanges = 0;
    // The replacements made and texts added in the file (CEditSession::Edits).
    std::size_t nFileEdits = 0;
};

struct CEditRunEvents {
    // Called on the thread that runs RunEdits, in list order.
    std::function<void(const CFileDone&)> fileDone;
    // Called on that thread now and then: entries done so far, and their number.
    std::function<void(std::size_t done, std::size_t total)> progress;
};

struct CEditRunResult {
    // One outcome code per criterion and entry, criterion by criterion: code
    // j * files + i belongs to criterion j and entry i, as the edit job hands them to
    // its report. A criterion of a kind outside 0..4 has none, as in the job. Every
    // code of an entry that is not its file's primary entry is SameFile.
    std::vector<unsigned> statuses;
    unsigned nChanges = 0;  // the Updated codes: the primary entries' changes
    // The cancel flag was set before the last entry was handed out (every file may
    // have been done by then). Every file begun was finished, and each of its entries
    // handed out: nHandedOut of them.
    bool bCancelled = false;
    std::size_t nHandedOut = 0;
};

CEditRunResult RunEdits(const std::vector<std::string>& files,
                        const std::vector<EditCriterion>& criteria,
                        const CEditRunOptions& options, const CEditRunEvents& events);

}  // namespace qf
