#include "engine/file_edits.h"

#include <unistd.h>

#include <cstring>

#include "engine/content_edits.h"
#include "platform/exclusive_file.h"

namespace qf {
namespace {

// Refuse files larger than an eighth of the physical memory: an edit holds the
// former and the new content at once, and other programs need room too.
std::uint64_t DefaultMaxFileSize() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return std::uint64_t{1} << 30;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) / 8;
}

bool HoldsNul(std::string_view content) {
    return std::memchr(content.data(), '\0', content.size()) != nullptr;
}

}  // namespace

std::string FileAccessMessageText(std::string_view path) {
    std::string text(kFileAccessMessage.substr(0, kFileAccessMessage.find("%s")));
    text += path;
    return text;
}

CEditSession::CEditSession(FileAccessReporter reporter, std::string journalFolder)
    : m_reporter(std::move(reporter)),
      m_strJournalFolder(std::move(journalFolder)),
      m_nMaxFileSize(DefaultMaxFileSize()) {}

FileEditStatus CEditSession::Fail(const std::string& path) {
    if (m_reporter) m_reporter(path);
    return FileEditStatus::Unchanged;
}

template <typename BuildNewContent>
FileEditStatus CEditSession::EditFile(const std::string& path, bool tellMissingFile,
                                      BuildNewContent buildNewContent) {
    CExclusiveFile file;
    switch (file.Open(path)) {
        case OpenError::None:
            break;
        case OpenError::DoesNotExist:
            if (tellMissingFile) return FileEditStatus::NotFound;
            return Fail(path);
        case OpenError::AccessDenied:
            if (tellMissingFile) return FileEditStatus::ReadOnly;
            return Fail(path);
        case OpenError::Other:
            return Fail(path);
    }

    std::uint64_t size = 0;
    if (!file.Size(size) || size > m_nMaxFileSize || !file.ReadAll(size, m_oldContent))
        return Fail(path);
    if (HoldsNul(m_oldContent.view())) return FileEditStatus::Unchanged;  // binary: left alone

    switch (buildNewContent(m_oldContent.view(), m_newContent)) {
        case Build::Unchanged:
            return file.Close() ? FileEditStatus::Unchanged : Fail(path);
        case Build::NoMemory:
            return Fail(path);
        case Build::Changed:
            return Commit(file, path);
    }
    return Fail(path);
}

// Writes m_newContent over the file whose former content is m_oldContent.
FileEditStatus CEditSession::Commit(CExclusiveFile& file, const std::string& path) {
    const std::string_view former = m_oldContent.view();
    const std::string_view fresh = m_newContent.view();

    if (!m_journal.Open(m_strJournalFolder) ||
        !m_journal.Record(path, file.Device(), file.Inode(), former, fresh, m_bDurable))
        return Fail(path);
    if (fresh.size() > former.size() && !file.Reserve(fresh.size())) {
        m_journal.MarkDone();
        return Fail(path);
    }
    const bool written = file.WriteAtStart(fresh) && file.CutTo(fresh.size()) &&
                         (!m_bDurable || file.Sync()) && m_journal.MarkDone();
    if (!written) {
        // Put the former content back; should that fail too, the slot stays active
        // and the next start restores the file.
        if (file.WriteAtStart(former) && file.CutTo(former.size())) m_journal.MarkDone();
        return Fail(path);
    }
    if (!file.Close()) {
        if (m_reporter) m_reporter(path);
    }
    return FileEditStatus::Updated;
}

FileEditStatus CEditSession::ReplaceInFile(const std::string& path, std::string_view text,
                                           std::string_view replacement) {
    return EditFile(path, true, [&](std::string_view content, CByteBuffer& out) {
        const std::size_t count = ReplaceAll(content, text, replacement, out);
        if (count == SIZE_MAX) return Build::NoMemory;
        return count ? Build::Changed : Build::Unchanged;
    });
}

FileEditStatus CEditSession::AddToEveryLine(const std::string& path, std::string_view text,
                                            bool atStart) {
    return EditFile(path, false, [&](std::string_view content, CByteBuffer& out) {
        const std::size_t lines = qf::AddToEveryLine(content, text, atStart, out);
        if (lines == SIZE_MAX) return Build::NoMemory;
        return lines ? Build::Changed : Build::Unchanged;
    });
}

FileEditStatus CEditSession::AddToFile(const std::string& path, std::string_view text,
                                       bool atStart) {
    return EditFile(path, false, [&](std::string_view content, CByteBuffer& out) {
        return AddToContent(content, text, atStart, out) ? Build::Changed : Build::NoMemory;
    });
}

FileEditStatus CEditSession::Apply(const EditCriterion& criterion, const std::string& path) {
    switch (criterion.kind) {
        case CriterionKind::Replace:
            return ReplaceInFile(path, criterion.text, criterion.replacement);
        case CriterionKind::AddToLineStart:
            return AddToEveryLine(path, criterion.text, true);
        case CriterionKind::AddToLineEnd:
            return AddToEveryLine(path, criterion.text, false);
        case CriterionKind::AddToFileStart:
            return AddToFile(path, criterion.text, true);
        case CriterionKind::AddToFileEnd:
            return AddToFile(path, criterion.text, false);
    }
    return FileEditStatus::Unchanged;
}

}  // namespace qf
