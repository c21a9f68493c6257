#include "engine/file_edits.h"

#include <unistd.h>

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

// Replace tells a missing and a refused file apart, without a message; every other
// failure to open is the file-access message and Unchanged.
FileEditStatus CEditSession::OpenFailure(OpenError error, bool tellMissingFile,
                                         const std::string& path) {
    if (tellMissingFile && error == OpenError::DoesNotExist) return FileEditStatus::NotFound;
    if (tellMissingFile && error == OpenError::AccessDenied) return FileEditStatus::ReadOnly;
    return Fail(path);
}

template <typename BuildNewContent>
FileEditStatus CEditSession::EditFile(const std::string& path, bool tellMissingFile,
                                      BuildNewContent buildNewContent) {
    m_pResult = &m_oldContent;
    CExclusiveFile file;
    if (const OpenError error = file.Open(path); error != OpenError::None)
        return OpenFailure(error, tellMissingFile, path);

    std::uint64_t size = 0;
    if (!file.Size(size) || size > m_nMaxFileSize || !file.ReadAll(size, m_oldContent))
        return Fail(path);
    if (IsBinaryContent(m_oldContent.view())) return FileEditStatus::Unchanged;  // binary: left alone

    switch (buildNewContent(m_oldContent.view(), m_newContent)) {
        case Build::Unchanged:
            return file.Close() ? FileEditStatus::Unchanged : Fail(path);
        case Build::NoMemory:
            return Fail(path);
        case Build::Changed:
            m_pResult = &m_newContent;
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

CEditSession::Build CEditSession::BuildContent(const EditCriterion& criterion,
                                               std::string_view content, CByteBuffer& out) {
    const bool atStart = criterion.kind == CriterionKind::AddToLineStart ||
                         criterion.kind == CriterionKind::AddToFileStart;
    std::size_t count = 0;
    switch (criterion.kind) {
        case CriterionKind::Replace:
            count = ReplaceAll(content, criterion.text, criterion.replacement, out);
            break;
        case CriterionKind::AddToLineStart:
        case CriterionKind::AddToLineEnd:
            count = qf::AddToEveryLine(content, criterion.text, atStart, out);
            break;
        case CriterionKind::AddToFileStart:
        case CriterionKind::AddToFileEnd:
            count = AddToContent(content, criterion.text, atStart, out) ? 1 : SIZE_MAX;
            break;
    }
    if (count == SIZE_MAX) return Build::NoMemory;
    return count ? Build::Changed : Build::Unchanged;
}

FileEditStatus CEditSession::ReplaceInFile(const std::string& path, std::string_view text,
                                           std::string_view replacement) {
    const EditCriterion criterion{CriterionKind::Replace, std::string(text),
                                  std::string(replacement)};
    return Apply(criterion, path);
}

FileEditStatus CEditSession::AddToEveryLine(const std::string& path, std::string_view text,
                                            bool atStart) {
    const EditCriterion criterion{
        atStart ? CriterionKind::AddToLineStart : CriterionKind::AddToLineEnd, std::string(text), {}};
    return Apply(criterion, path);
}

FileEditStatus CEditSession::AddToFile(const std::string& path, std::string_view text,
                                       bool atStart) {
    const EditCriterion criterion{
        atStart ? CriterionKind::AddToFileStart : CriterionKind::AddToFileEnd, std::string(text), {}};
    return Apply(criterion, path);
}

FileEditStatus CEditSession::Apply(const EditCriterion& criterion, const std::string& path) {
    if (static_cast<unsigned>(criterion.kind) >= kCriterionKindCount)
        return FileEditStatus::Unchanged;
    return EditFile(path, criterion.kind == CriterionKind::Replace,
                    [&](std::string_view content, CByteBuffer& out) {
                        return BuildContent(criterion, content, out);
                    });
}

}  // namespace qf
