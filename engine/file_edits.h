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

inline constexpr std::string_view kLinkOutsideReason =
    "it is a link to a file outside the chosen folder";
inline constexpr std::string_view kUnconvertibleReason =
    "it is UTF-16 text, and a criterion's text holds bytes that are not characters of the "
    "system's character set";

// One worker's means of editing files: its journal slot, its reused buffers and the
// callback that shows the file-access message. Not shared between threads.
class CEditSession {
public:
    CEditSession(FileAccessReporter reporter, std::string journalFolder);

    // Files larger than this are refused with the file-access message.
    void SetMaxFileSize(std::uint64_t bytes) { m_nMaxFileSize = bytes; }
    // Flush the journal and each file to the disk before an edit counts as done.
    void SetDurable(bool durable) { m_bDurable = durable; }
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
    // bytes when nothing changed). Valid until the session's next operation.
    std::string_view FormerContent() const { return m_oldContent.view(); }
    std::string_view NewContent() const { return m_pResult->view(); }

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
    FileEditStatus OpenFailure(OpenError error, bool tellMissingFile, const std::string& path);
    bool OutsideChosenFolders(const CExclusiveFile& file) const;
    FileEditStatus Commit(CExclusiveFile& file, const std::string& path,
                          std::vector<EditCriterion> chain);
    FileEditStatus WriteJournaled(CExclusiveFile& file, const std::string& path,
                                  std::string_view former, std::string_view fresh,
                                  std::vector<EditCriterion> chain);
    FileEditStatus Fail(const std::string& path, const std::string& reason = {});

    FileAccessReporter m_reporter;
    CLedger m_ledger;
    std::vector<std::string> m_chosenFolders;
    CByteBuffer m_oldContent;
    CByteBuffer m_newContent;
    CByteBuffer m_workContent;  // the other half of the chain's ping-pong
    const CByteBuffer* m_pResult = &m_oldContent;
    std::uint64_t m_nMaxFileSize;
    bool m_bDurable = false;
    LineBreaks m_lineBreaks = LineBreaks::CrLf;
};

}  // namespace qf
