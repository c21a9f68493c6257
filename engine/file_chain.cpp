// CEditSession::ApplyAll: every criterion on one file in memory, one read and at most
// one write, with the outcomes that one pass per criterion would give.

#include <algorithm>

#include "engine/content_edits.h"
#include "engine/file_edits.h"

namespace qf {
namespace {

bool TextsHoldNul(const EditCriterion& criterion) {
    return criterion.text.find('\0') != std::string::npos ||
           criterion.replacement.find('\0') != std::string::npos;
}

}  // namespace

void CEditSession::ApplyAll(std::span<const EditCriterion> criteria,
                            std::span<const std::string* const> paths, bool bWrite,
                            std::span<FileEditStatus> outcomes) {
    const std::size_t entries = paths.size();
    m_pResult = &m_oldContent;
    m_oldContent.Clear();
    if (entries == 0) return;
    const auto forEach = [&](auto give) {
        for (std::size_t j = 0; j < criteria.size(); ++j)
            for (std::size_t p = 0; p < entries; ++p) outcomes[j * entries + p] = give(j, p);
    };
    const auto valid = [&](std::size_t j) {
        return static_cast<unsigned>(criteria[j].kind) < kCriterionKindCount;
    };

    CExclusiveFile file;
    if (const OpenError error = file.Open(*paths[0]); error != OpenError::None) {
        forEach([&](std::size_t j, std::size_t p) {
            if (!valid(j)) return FileEditStatus::Unchanged;
            return OpenFailure(error, criteria[j].kind == CriterionKind::Replace, *paths[p]);
        });
        return;
    }
    std::uint64_t size = 0;
    if (!file.Size(size) || size > m_nMaxFileSize || !file.ReadAll(size, m_oldContent)) {
        m_oldContent.Clear();
        forEach([&](std::size_t j, std::size_t p) {
            return valid(j) ? Fail(*paths[p]) : FileEditStatus::Unchanged;
        });
        return;
    }

    // Each step reads the content the one before left and writes to the buffer that
    // does not hold it; the former content stays for the journal and a rollback.
    const CByteBuffer* current = &m_oldContent;
    bool binary = IsBinaryContent(m_oldContent.view());
    bool changed = false;
    forEach([&](std::size_t j, std::size_t p) {
        if (binary || !valid(j)) return FileEditStatus::Unchanged;
        // A file read again that has outgrown the limit is refused, as on disk.
        if (current->size() > m_nMaxFileSize) return Fail(*paths[p]);
        CByteBuffer& out = current == &m_newContent ? m_workContent : m_newContent;
        switch (BuildContent(criteria[j], current->view(), out)) {
            case Build::Unchanged:
                return FileEditStatus::Unchanged;
            case Build::NoMemory:
                return Fail(*paths[p]);
            case Build::Changed:
                break;
        }
        current = &out;
        changed = true;
        binary = TextsHoldNul(criteria[j]) && IsBinaryContent(out.view());
        return FileEditStatus::Updated;
    });

    if (!changed) {
        if (!file.Close()) Fail(*paths[0]);
        return;
    }
    if (current != &m_newContent) m_newContent.Swap(m_workContent);
    m_pResult = &m_newContent;
    if (!bWrite) return;
    if (Commit(file, *paths[0]) != FileEditStatus::Updated) {
        std::replace(outcomes.begin(), outcomes.begin() + criteria.size() * entries,
                     FileEditStatus::Updated, FileEditStatus::Unchanged);
        m_pResult = &m_oldContent;
    }
}

}  // namespace qf
