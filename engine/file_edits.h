#pragma once
// The criteria applied to files on disk, in place.
//
// A file is opened exclusively and read whole; the new content is built in memory.
// When nothing changes the file is closed untouched. Otherwise a record with the
// former bytes of every range about to change goes to the worker's ledger first
// (ledger.h), space is reserved when the file grows, only the changed ranges are
// written and the file is cut to its new length: the file keeps its inode, so its
// name, permissions, owner and hard links survive, and it is never shortened to
// nothing on the way. A failure after the first byte changed puts the former bytes
// back and counts as an edit that did not happen; if that fails too, the outcome is
// Failed and the record stays for the next start. A file holding a NUL byte is binary
// and left alone, unless it is UTF-16 text with its byte-order mark. Running out of memory, or any other exception, fails the file at
// hand with the file-access message and leaves it as it was.
//
// Another process may write to the file without asking for its lock. The file is
// looked at before its record goes to the ledger and again before its first byte
// changes: if its size or the time of its last change is not what it was when read, it
// is left as it is (Failed, with kChangedMeanwhileReason) and its record withdrawn.
// After the last write its size must be what the edit wrote; if not, the file is not
// cut, the record stays done and the outcome is Failed (kChangedWhileWrittenReason).

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/change_ranges.h"
#include "engine/content_edits.h"
#include "engine/criterion.h"
#include "engine/file_edit_status.h"
#include "engine/fresh_content.h"
#include "engine/ledger.h"
#include "engine/shifted_write.h"
#include "platform/byte_buffer.h"
#include "platform/exclusive_file.h"

namespace qf {

// Shows the file-access message for a path and returns when it has been dismissed.
// 'reason' says why, when more is known than that the file could not be edited.
using FileAccessReporter = std::function<void(const std::string& path, const std::string& reason)>;

inline constexpr std::string_view kFileAccessMessage =
    "An error has occurred while attempting file access on: %s";
std::string FileAccessMessageText(std::string_view path);
// The message with its reason on a line of its own, when there is one.
std::string FileAccessMessageText(std::string_view path, std::string_view reason);

// "it is larger than the 2.9 GiB this machine can edit at once": the reason of a file
// over the size limit 'limit' (in bytes).
std::string TooLargeReason(std::uint64_t limit);

inline constexpr std::string_view kLinkOutsideReason =
    "it is a link to a file outside the chosen folder";
// Another process wrote to the file after it was read (it does not ask for the lock,
// as a program appending to a log does not): found before the first byte changed ...
inline constexpr std::string_view kChangedMeanwhileReason =
    "it changed while it was being edited; it is left as it is";
// ... or only once the edit's bytes were written: the file is not cut, so nothing the
// other process added is cut off, and the edit counts as done for undo.
inline constexpr std::string_view kChangedWhileWrittenReason =
    "it changed while it was being written, and may hold the edit's bytes and another "
    "program's mixed; nothing was cut off it";
inline constexpr std::string_view kUnconvertibleReason =
    "it is UTF-16 text, and a criterion's text holds bytes that are not characters of the "
    "system's character set";
inline constexpr std::string_view kUndecodableReason =
    "it is UTF-16 text holding half of a character (an unpaired surrogate), so a criterion "
    "with options cannot match it and write it back exactly";
inline constexpr std::string_view kBadCriterionReason =
    "a criterion's pattern or replacement is not valid";
inline constexpr std::string_view kNoMemoryReason = "there was not enough memory to edit it";

// Why a criterion that neither changed a content nor left it unchanged failed the file.
std::string_view CriterionFailureReason(CriterionResult result);

// One worker's means of editing files: its ledger, its reused buffers and the
// callback that shows the file-access message. Not shared between threads.
class CEditSession {
public:
    CEditSession(FileAccessReporter reporter, std::string journalFolder);

    // Files larger than this are refused with the file-access message.
    void SetMaxFileSize(std::uint64_t bytes) { m_nMaxFileSize = bytes; }
    // Flush the journal and each file to the disk before an edit counts as done.
    void SetDurable(bool durable) { m_bDurable = durable; }
    // A large file's growing or shrinking Replace is written in place with only the
    // replaced parts in its record (shifted_write.h), from contents of 'from' bytes
    // on, 'chunk' bytes at a time, where that costs less than the tail (or, with
    // 'whenCheaper' false, wherever it can be); not in a durable session.
    void SetShiftedWrites(std::uint64_t from, std::uint64_t chunk, bool whenCheaper = true) {
        m_nShiftFrom = from;
        m_nShiftChunk = chunk;
        m_bShiftWhenCheaper = whenCheaper;
    }
    // Large files edited beside others (large_file_turns.h): before ApplyAll builds a
    // large file's new content in memory it asks 'mayBuild'; once it knows it goes on
    // without building, it tells 'goesBeside'. When 'mayBuild' says no, the file is
    // given up untouched and unreported, and Abandoned() tells so: it is to be edited
    // again when it may build. A 'crowded' file (another was under way when it began)
    // keeps a smaller log of its replaced parts. None set: every large file may build.
    struct CLargeFileTurnHooks {
        std::function<bool()> mayBuild;
        std::function<void()> goesBeside;
        bool bCrowded = false;
    };
    void SetLargeFileTurn(CLargeFileTurnHooks hooks) { m_largeTurn = std::move(hooks); }
    bool Abandoned() const { return m_bAbandoned; }
    // A durable session may stage the writes of up to 'files' small files (none: 0):
    // ApplyAll then gives a changed file's outcomes as if written, and FlushStaged writes
    // the staged files together, their records flushed to the disk by one flush of the
    // ledger and the files by one flush of their file system, before any is marked
    // done. The caller flushes before it tells a staged file's outcome.
    void SetStaging(std::size_t files) { m_nStageLimit = files; }
    bool StagingFull() const {
        return m_staged.size() >= m_nStageLimit || m_nStagedBytes >= kStagedBytesLimit;
    }
    std::size_t StagedCount() const { return m_staged.size(); }
    // Writes the staged files, in the order they were staged. results[i] is Updated
    // for the i-th, or what a failed write gives (what ApplyAll gives then); 'select(i)'
    // is called before anything of the i-th is told.
    std::vector<FileEditStatus> FlushStaged(const std::function<void(std::size_t)>& select);
    // What the additions and a replacement make of line breaks (content_edits.h).
    void SetLineBreaks(LineBreaks lineBreaks) { m_lineBreaks = lineBreaks; }
    // The folders the files were gathered from, each as an absolute path free of
    // links: a file whose real place lies outside all of them (reached through a
    // symbolic link) is refused with Failed. Empty: every file is edited where its
    // links lead.
    void SetChosenFolders(std::vector<std::string> folders) { m_chosenFolders = std::move(folders); }

    // Replace: NotFound for a missing file and ReadOnly for a refused one, both
    // without a message; Updated when something was replaced.
    FileEditStatus ReplaceInFile(const std::string& path, std::string_view text,
                                 std::string_view replacement);
    // The line and file additions never tell a missing or read-only file apart: every
    // open failure shows the message and gives Unchanged.
    FileEditStatus AddToEveryLine(const std::string& path, std::string_view text, bool atStart);
    FileEditStatus AddToFile(const std::string& path, std::string_view text, bool atStart);

    // The operation of the criterion's kind; Unchanged for a kind outside 0..4.
    FileEditStatus Apply(const EditCriterion& criterion, const std::string& path);

    // Every criterion applied to one file in memory, with one read and at most one
    // write. 'paths' are the list entries that name this one file (a path listed again,
    // another link to it), in list order, and the first of them is opened. The file
    // ends as it would after Apply of each criterion in turn on every entry, criterion
    // by criterion, and outcomes[j * paths.size() + p] receives what criterion j gives
    // for entry p, with the same file-access messages. Only a failed write differs:
    // the file keeps its former content, one message is shown and every Updated
    // becomes Unchanged (Failed, when the former content could not be put back). With
    // bWrite false nothing is written anywhere, the journal included.
    void ApplyAll(std::span<const EditCriterion> criteria,
                  std::span<const std::string* const> paths, bool bWrite,
                  std::span<FileEditStatus> outcomes);
    // After ApplyAll: the content as read, and as the criteria left it (the same
    // bytes when nothing changed). Valid until the session's next operation. After a
    // write of a large file neither is kept: the file was read in place, and a lone
    // Replace that moves its bytes made its new content as it wrote it.
    std::string_view FormerContent() const { return m_former; }
    std::string_view NewContent() const { return m_pResult ? m_pResult->view() : m_former; }
    // After ApplyAll: the replacements made and the texts added by the criteria that
    // changed the file (a line addition counts each line); 0 when it was not changed,
    // or its write failed.
    std::size_t Edits() const { return m_nEdits; }

    // Writes 'fresh' over an open file that holds 'former', journaled as an edit is,
    // with the new bytes kept in the record since no criteria make them: how an undo
    // puts a former content back. Updated, or what a failed edit gives.
    FileEditStatus WriteContent(CExclusiveFile& file, const std::string& path,
                                std::string_view former, std::string_view fresh);

    // The run this session's ledger belongs to (ledger.h); before the first edit.
    void SetRun(CLedgerRun run) { m_ledger.SetRun(std::move(run)); }
    // Room on the disk for the ledger's records, before the first edit.
    bool ReserveJournal(std::uint64_t bytes, std::string& reason) {
        return m_ledger.Reserve(bytes, reason);
    }
    // Ends the run's ledger (ledger.h); the destructor does it too.
    void CloseLedger() { m_ledger.Close(); }

private:
    FileEditStatus EditFile(const EditCriterion& criterion, const std::string& path);
    void ApplyAllInMemory(std::span<const EditCriterion> criteria,
                          std::span<const std::string* const> paths, bool bWrite,
                          std::span<FileEditStatus> outcomes);
    // 'reason': the system's own words for the failure, when the open gave some.
    FileEditStatus OpenFailure(OpenError error, bool tellMissingFile, const std::string& path,
                               const std::string& reason);
    bool OutsideChosenFolders(const CExclusiveFile& file) const;
    FileEditStatus Commit(std::unique_ptr<CExclusiveFile>& file, const std::string& path,
                          std::vector<EditCriterion> chain);
    // 'hunks': what the chain wrote over in 'former', when it can tell (else null).
    FileEditStatus WriteJournaled(CExclusiveFile& file, const std::string& path,
                                  std::string_view former, CFreshContent& fresh,
                                  std::vector<EditCriterion> chain, CHunkLog* hunks);
    // The same, with the record it makes left in 'record'.
    FileEditStatus WriteRecorded(CExclusiveFile& file, const std::string& path,
                                 std::string_view former, CFreshContent& fresh,
                                 std::vector<EditCriterion> chain, CHunkLog* hunks,
                                 CLedgerRecord& record);
    // Whether the edit that 'log' tells of, from a content of 'formerSize' bytes to one
    // of 'newSize', is written with a shifted record.
    bool TakesShiftedPlan(const CHunkLog& log, std::uint64_t formerSize, std::uint64_t newSize) const;
    // Whether a large file may build its new content now (SetLargeFileTurn); if not,
    // the file is given up.
    bool MayBuildLarge();
    // The record of the edit of 'file' from 'former' to 'fresh', plan and hashes made
    // ('fresh' built into m_newContent where the plan needs it whole); the reason why
    // not otherwise.
    std::string MakeRecord(const CExclusiveFile& file, std::string_view former, CFreshContent& fresh,
                           std::vector<EditCriterion> chain, CLedgerRecord& record,
                           CHunkLog* hunks = nullptr);
    // After the record at 'offset' went to the ledger: the file looked at once more,
    // then written and cut. Updated when it holds the new content (not flushed, its
    // record not marked done yet); otherwise it was told, rolled back where needed,
    // and this is the outcome.
    FileEditStatus WriteAppended(CExclusiveFile& file, const std::string& path,
                                 const CChangePlan& plan, const std::vector<CChangeRange>& spans,
                                 std::string_view former, const CFreshContent& fresh,
                                 std::uint64_t offset);
    FileEditStatus Stage(std::unique_ptr<CExclusiveFile> file, const std::string& path,
                         std::string_view former, std::string_view fresh,
                         std::vector<EditCriterion> chain);
    FileEditStatus Fail(const std::string& path, const std::string& reason = {});
    // Puts the former bytes back after a failed write and gives what that leaves.
    FileEditStatus RollBack(CExclusiveFile& file, const std::string& path,
                            const CChangePlan& plan, const std::vector<CChangeRange>& spans,
                            std::string_view former, std::uint64_t offset);
    // Writes the former bytes of every range of the plan back, as the ledger's record
    // at 'offset' keeps them: for a former content that was mapped, and so now shows
    // what was written over it.
    bool CopyFormerFromLedger(CExclusiveFile& file, const CChangePlan& plan,
                              std::uint64_t formerSize, std::uint64_t offset);
    // Whether the file is still as it was read; if not, it has been told and 'outcome'
    // is what the edit gives.
    bool StillAsRead(CExclusiveFile& file, const std::string& path, FileEditStatus& outcome);
    // The write and the rollback of a shifted record at 'offset'.
    bool WriteShiftedRecord(CExclusiveFile& file, const CChangePlan& plan, std::string_view former,
                            const CFreshContent& fresh, std::uint64_t offset);
    bool RestoreShiftedRecord(CExclusiveFile& file);
    bool WriteShiftSlot(std::uint64_t seq, std::uint64_t chunk, std::string_view bytes);
    bool GatherReplacedParts(const CChangePlan& plan, std::string_view former);

    FileAccessReporter m_reporter;
    CLedger m_ledger;
    std::vector<std::string> m_chosenFolders;
    CByteBuffer m_oldContent;      // the content as read, for a file small enough to read
    CFileMapping m_formerMapping;  // the content in place, for a large file
    std::string_view m_former;     // the content as read, in one or the other
    CByteBuffer m_newContent;
    CByteBuffer m_workContent;  // the other half of the chain's ping-pong
    const CByteBuffer* m_pResult = nullptr;  // the new content; none: the former one
    std::size_t m_nEdits = 0;
    std::uint64_t m_nMaxFileSize;
    bool m_bDurable = false;

    // A write staged for FlushStaged: the file still open and locked, its contents kept.
    struct CStagedWrite {
        std::unique_ptr<CExclusiveFile> file;
        std::string path;
        CLedgerRecord record;
        std::vector<CChangeRange> spans;
        std::string former;
        std::string fresh;
        std::uint64_t offset = 0;
    };
    // Files up to this size are staged; the staged contents together stay under the limit.
    static constexpr std::size_t kStageUpTo = std::size_t{256} << 10;
    static constexpr std::size_t kStagedBytesLimit = std::size_t{16} << 20;
    std::vector<CStagedWrite> m_staged;
    std::size_t m_nStagedBytes = 0;
    std::size_t m_nStageLimit = 0;
    LineBreaks m_lineBreaks = LineBreaks::CrLf;

    // Shifted writes: from which size, in which chunks; what the last content's one
    // changing step wrote over; and the state of the write under way.
    static constexpr std::uint64_t kShiftFrom = std::uint64_t{4} << 20;
    static constexpr std::uint64_t kShiftChunk = std::uint64_t{1} << 20;
    std::uint64_t m_nShiftFrom = kShiftFrom;
    std::uint64_t m_nShiftChunk = kShiftChunk;
    bool m_bShiftWhenCheaper = true;
    CHunkLog m_hunks, m_stepHunks;
    CLargeFileTurnHooks m_largeTurn;
    bool m_bAbandoned = false;
    struct CShiftState {
        std::string kept;                       // the replaced parts' former bytes
        std::vector<char> scratch;              // one chunk
        std::string_view fresh;  // the new content, when built
        std::vector<char> room;  // else where it is made as it is written
        const CChangePlan* plan = nullptr;
        std::uint64_t offset = 0;  // the record's, in the ledger
        std::uint64_t formerSize = 0, newSize = 0;
        std::uint64_t seq = 0;
        std::uint64_t started = 0;  // chunks whose slot was written
    } m_shift;
};

}  // namespace qf
