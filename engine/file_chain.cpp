// CEditSession::ApplyAll: every criterion on one file in memory, one read and at most
// one write, with the outcomes that one pass per criterion would give.

#include <algorithm>
#include <exception>
#include <new>
#include <utility>

#include "engine/content_edits.h"
#include "engine/file_edits.h"

namespace qf {
namespace {

// Whether a large edit's log is light enough to be held beside another large file's
// mapping: it, its parts' former bytes and the offsets the search found take a
// sixteenth of the content at the most, so that two such files take less than 2.2
// times the larger one.
bool LightBeside(const CHunkLog& log, std::uint64_t contentSize) {
    return log.HeldBytes() + sizeof(std::size_t) * log.ranges.size() <= contentSize / 16;
}

bool TextsHoldNul(const EditCriterion& criterion) {
    return criterion.text.find('\0') != std::string::npos ||
           criterion.replacement.find('\0') != std::string::npos;
}

}  // namespace

// Whatever goes wrong in memory fails the file at hand, which stays as it was, and
// never the run: out of memory and any other exception stop here.
void CEditSession::ApplyAll(std::span<const EditCriterion> criteria,
                            std::span<const std::string* const> paths, bool bWrite,
                            std::span<FileEditStatus> outcomes) {
    std::string reason;
    try {
        ApplyAllInMemory(criteria, paths, bWrite, outcomes);
        return;
    } catch (const std::bad_alloc&) {
        reason = kNoMemoryReason;
    } catch (const std::exception& error) {
        reason = error.what();
    } catch (...) {
        reason = "an unexpected error stopped its edit";
    }
    m_pResult = nullptr;
    m_nEdits = 0;
    std::fill(outcomes.begin(), outcomes.begin() + criteria.size() * paths.size(),
              FileEditStatus::Unchanged);
    if (!paths.empty()) {
        try {
            Fail(*paths[0], reason);
        } catch (...) {
        }
    }
}

void CEditSession::ApplyAllInMemory(std::span<const EditCriterion> criteria,
                                    std::span<const std::string* const> paths, bool bWrite,
                                    std::span<FileEditStatus> outcomes) {
    const std::size_t entries = paths.size();
    m_pResult = nullptr;
    m_formerMapping.Release();
    m_oldContent.Clear();
    m_former = {};
    m_nEdits = 0;
    m_bAbandoned = false;
    if (entries == 0) return;
    const auto forEach = [&](auto give) {
        for (std::size_t j = 0; j < criteria.size(); ++j)
            for (std::size_t p = 0; p < entries; ++p) outcomes[j * entries + p] = give(j, p);
    };
    const auto valid = [&](std::size_t j) {
        return static_cast<unsigned>(criteria[j].kind) < kCriterionKindCount;
    };

    // Owned from the heap: a staged write keeps the file open after this returns.
    auto owned = std::make_unique<CExclusiveFile>();
    CExclusiveFile& file = *owned;
    if (const OpenError error = file.Open(*paths[0]); error != OpenError::None) {
        forEach([&](std::size_t j, std::size_t p) {
            if (!valid(j)) return FileEditStatus::Unchanged;
            return OpenFailure(error, criteria[j].kind == CriterionKind::Replace, *paths[p],
                               file.OpenFailureReason());
        });
        return;
    }
    if (OutsideChosenFolders(file)) {
        file.Close();
        bool told = false;
        forEach([&](std::size_t j, std::size_t p) {
            if (!valid(j)) return FileEditStatus::Unchanged;
            if (!std::exchange(told, true)) Fail(*paths[p], std::string(kLinkOutsideReason));
            return FileEditStatus::Failed;
        });
        return;
    }
    std::uint64_t size = 0;
    if (!file.Size(size) || size > m_nMaxFileSize ||
        !file.ReadContent(size, m_oldContent, m_formerMapping, m_former)) {
        m_oldContent.Clear();
        m_former = {};
        const std::string reason = size > m_nMaxFileSize ? TooLargeReason(m_nMaxFileSize) : std::string();
        forEach([&](std::size_t j, std::size_t p) {
            return valid(j) ? Fail(*paths[p], reason) : FileEditStatus::Unchanged;
        });
        return;
    }

    // Each step reads the content the one before left and writes to the buffer that
    // does not hold it; the former content stays for the journal and a rollback.
    std::string_view current = m_former;
    const CByteBuffer* holder = nullptr;  // the buffer that holds 'current'; none: the former
    // What the one step that changes a large content wrote over, for a write that
    // moves its bytes in place (shifted_write.h); a second changing step spoils it.
    const bool logHunks = bWrite && !m_bDurable && m_former.size() >= m_nShiftFrom;
    // A lone Replace written chunk by chunk need not build its new content: the write
    // makes it from the former one as it goes.
    const bool mayLeaveUnbuilt = logHunks && criteria.size() == 1 && entries == 1;
    m_hunks.Clear();
    m_hunks.bUsable = false;
    bool binary = IsBinaryContent(current);
    std::vector<EditCriterion> chain;  // the steps that changed the content, in order
    forEach([&](std::size_t j, std::size_t p) {
        if (binary || m_bAbandoned || !valid(j)) return FileEditStatus::Unchanged;
        // A file read again that has outgrown the limit is refused, as on disk.
        if (current.size() > m_nMaxFileSize) return Fail(*paths[p], TooLargeReason(m_nMaxFileSize));
        CByteBuffer& out = holder == &m_newContent ? m_workContent : m_newContent;
        if (logHunks) {
            m_stepHunks.Clear();
            // Bounded by what can pay, unless the session takes such a record always.
            if (m_bShiftWhenCheaper) m_stepHunks.ReserveFor(current.size());
            // Beside other large files, a content is built only when the turn lets it;
            // one made as it is written goes on beside them when its log is light.
            if (mayLeaveUnbuilt)
                m_stepHunks.mayLeaveUnbuilt = [this, formerSize = current.size()](const CHunkLog& log,
                                                                                 std::uint64_t newSize) {
                    if (!TakesShiftedPlan(log, formerSize, newSize)) return false;
                    if (!m_largeTurn.mayBuild) return true;
                    if (!LightBeside(log, formerSize)) return m_largeTurn.mayBuild();  // then alone
                    m_largeTurn.goesBeside();
                    return true;
                };
            if (m_largeTurn.mayBuild) {
                const bool logged = criteria[j].kind == CriterionKind::Replace && criteria[j].options.IsPlain() &&
                                    Utf16MarkOf(current) == Utf16Mark::None;
                if (!logged && !MayBuildLarge()) return FileEditStatus::Unchanged;
                m_stepHunks.mayBuild = [this] { return MayBuildLarge(); };
                // Beside another file, a log past what is light gives up at once: the
                // file goes alone then, and its log grows there.
                if (m_largeTurn.bCrowded) m_stepHunks.nMostParts = std::min<std::size_t>(m_stepHunks.nMostParts, current.size() / 512);
            }
        }
        std::size_t edits = 0;
        const CriterionResult result =
            logHunks ? ApplyCriterion(criteria[j], current, out, edits, m_lineBreaks, m_stepHunks)
                     : ApplyCriterion(criteria[j], current, out, edits, m_lineBreaks);
        switch (result) {
            case CriterionResult::Unchanged:
                return FileEditStatus::Unchanged;
            case CriterionResult::Changed:
                break;
            default:
                if (m_bAbandoned) return FileEditStatus::Unchanged;
                return Fail(*paths[p], std::string(CriterionFailureReason(result)));
        }
        if (logHunks && chain.empty()) std::swap(m_hunks, m_stepHunks);
        else m_hunks.bUsable = false;
        m_nEdits += edits;
        chain.push_back(criteria[j]);
        if (m_hunks.bUnbuilt) return FileEditStatus::Updated;  // the last step: nothing reads it
        current = out.view();
        holder = &out;
        binary = TextsHoldNul(criteria[j]) && IsBinaryContent(out.view());
        return FileEditStatus::Updated;
    });

    // Given up to be edited again later: nothing was written or told.
    if (m_bAbandoned) {
        m_formerMapping.Release();
        m_former = {};
        m_pResult = nullptr;
        m_nEdits = 0;
        file.Close();
        std::fill(outcomes.begin(), outcomes.begin() + criteria.size() * entries, FileEditStatus::Unchanged);
        return;
    }
    // A mapped file that another program cut shorter meanwhile was read partly as
    // zeros: nothing made from it may be shown or written.
    if (m_formerMapping.Lost()) {
        m_formerMapping.Release();
        m_former = {};
        m_pResult = nullptr;
        m_nEdits = 0;
        file.Close();
        Fail(*paths[0], std::string(kChangedMeanwhileReason));
        std::replace(outcomes.begin(), outcomes.begin() + criteria.size() * entries,
                     FileEditStatus::Updated, FileEditStatus::Failed);
        return;
    }
    if (chain.empty()) {
        if (!file.Close()) Fail(*paths[0]);
        return;
    }
    if (holder != &m_newContent) m_newContent.Swap(m_workContent);
    // An unbuilt new content is made as it is written: there is none to show.
    m_pResult = m_hunks.bUnbuilt ? nullptr : &m_newContent;
    if (!bWrite) return;
    const FileEditStatus result = Commit(owned, *paths[0], std::move(chain));
    // The mapping now shows what was written, not the former content.
    if (m_formerMapping.IsMapped()) {
        m_formerMapping.Release();
        m_former = {};
    }
    if (result != FileEditStatus::Updated) {
        std::replace(outcomes.begin(), outcomes.begin() + criteria.size() * entries,
                     FileEditStatus::Updated, result);
        m_pResult = nullptr;
        m_nEdits = 0;
    }
}

}  // namespace qf
