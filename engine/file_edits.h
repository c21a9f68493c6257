#pragma once
// The criteria applied to files on disk, in place.
//
// A file is opened exclusively and read whole; the new content is built in memory.
// When nothing changes the file is closed untouched. Otherwise the former content goes
// to the worker's journal slot first, space is reserved when the file grows, the new
// content is written from the start and the file is cut to its new length: the file
// keeps its inode, so its name, permissions, owner and hard links survive, and it is
// never shortened to nothing on the way. A failure after the first byte changed puts
// the former content back and counts as an edit that did not happen. A file holding a
// NUL byte is binary and left alone.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "engine/criterion.h"
#include "engine/file_edit_status.h"
#include "engine/journal.h"
#include "platform/byte_buffer.h"
#include "platform/exclusive_file.h"

namespace qf {

// Shows the file-access message for a path and returns when it has been dismissed.
using FileAccessReporter = std::function<void(const std::string& path)>;

inline constexpr std::string_view kFileAccessMessage =
    "An error has occurred while attempting file access on: %s";
std::string FileAccessMessageText(std::string_view path);

// One worker's means of editing files: its journal slot, its reused buffers and the
// callback that shows the file-access message. Not shared between threads.
class CEditSession {
public:
    CEditSession(FileAccessReporter reporter, std::string journalFolder);

    // Files larger than this are refused with the file-access message.
    void SetMaxFileSize(std::uint64_t bytes) { m_nMaxFileSize = bytes; }
    // Flush the journal and each file to the disk before an edit counts as done.
    void SetDurable(bool durable) { m_bDurable = durable; }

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
    // becomes Unchanged. With bWrite false nothing is written anywhere, the journal
    // included.
    void ApplyAll(std::span<const EditCriterion> criteria,
                  std::span<const std::string* const> paths, bool bWrite,
                  std::span<FileEditStatus> outcomes);
    // After ApplyAll: the content as read, and as the criteria left it (the same
    // bytes when nothing changed). Valid until the session's next operation.
    std::string_view FormerContent() const { return m_oldContent.view(); }
    std::string_view NewContent() const { return m_pResult->view(); }

private:
    enum class Build { Changed, Unchanged, NoMemory };
    template <typename BuildNewContent>
    FileEditStatus EditFile(const std::string& path, bool tellMissingFile,
                            BuildNewContent buildNewContent);
    FileEditStatus OpenFailure(OpenError error, bool tellMissingFile, const std::string& path);
    static Build BuildContent(const EditCriterion& criterion, std::string_view content,
                              CByteBuffer& out);
    FileEditStatus Commit(CExclusiveFile& file, const std::string& path);
    FileEditStatus Fail(const std::string& path);

    FileAccessReporter m_reporter;
    std::string m_strJournalFolder;
    CJournalSlot m_journal;
    CByteBuffer m_oldContent;
    CByteBuffer m_newContent;
    CByteBuffer m_workContent;  // the other half of the chain's ping-pong
    const CByteBuffer* m_pResult = &m_oldContent;
    std::uint64_t m_nMaxFileSize;
    bool m_bDurable = false;
};

}  // namespace qf
