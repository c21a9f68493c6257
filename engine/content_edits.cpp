#include "engine/content_edits.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/text_search.h"

namespace qf {
namespace {

constexpr std::size_t kOutOfMemory = SIZE_MAX;

// The start of every occurrence, in order; reused by the worker between files.
std::vector<std::size_t>& Occurrences() {
    thread_local std::vector<std::size_t> positions;
    return positions;
}

void FindOccurrences(std::string_view content, std::string_view text, const CCodePage& codePage,
                     std::vector<std::size_t>& found) {
    found.clear();
    std::size_t from = 0;
    std::size_t boundary = 0;  // a known character start at or before 'from'
    for (;;) {
        const std::size_t at = FindText(content, text, from);
        if (at == std::string_view::npos) return;
        if (codePage.IsDoubleByte()) {
            const std::size_t start = codePage.BoundaryAtOrAfter(content, boundary, at);
            if (start != at) {  // the match begins on a trail byte: not an occurrence
                boundary = from = start;
                continue;
            }
            boundary = at;
        }
        found.push_back(at);
        from = at + text.size();
    }
}

// Copies 'content' into 'out' with every occurrence replaced.
void BuildReplaced(std::string_view content, std::size_t textSize, std::string_view replacement,
                   const std::vector<std::size_t>& found, char* out) {
    std::size_t from = 0;
    for (const std::size_t at : found) {
        std::memcpy(out, content.data() + from, at - from);
        out += at - from;
        if (!replacement.empty()) std::memcpy(out, replacement.data(), replacement.size());
        out += replacement.size();
        from = at + textSize;
    }
    std::memcpy(out, content.data() + from, content.size() - from);
}

}  // namespace

bool IsBinaryContent(std::string_view content) {
    return !content.empty() && std::memchr(content.data(), '\0', content.size()) != nullptr;
}

std::size_t ReplaceAll(std::string_view content, std::string_view text,
                       std::string_view replacement, CByteBuffer& out,
                       const CCodePage& codePage) {
    if (text.empty()) return 0;
    auto& found = Occurrences();
    FindOccurrences(content, text, codePage, found);
    if (found.empty()) return 0;
    const std::size_t newSize =
        content.size() - found.size() * text.size() + found.size() * replacement.size();
    if (!out.Resize(newSize)) return kOutOfMemory;
    BuildReplaced(content, text.size(), replacement, found, out.data());
    return found.size();
}

std::size_t ReplaceAll(std::string& content, std::string_view text, std::string_view replacement,
                       const CCodePage& codePage) {
    if (text.empty()) return 0;
    auto& found = Occurrences();
    FindOccurrences(content, text, codePage, found);
    if (found.empty()) return 0;
    if (replacement.size() == text.size()) {
        for (const std::size_t at : found)
            std::memcpy(content.data() + at, replacement.data(), replacement.size());
        return found.size();
    }
    std::string result(content.size() - found.size() * text.size() +
                           found.size() * replacement.size(),
                       '\0');
    BuildReplaced(content, text.size(), replacement, found, result.data());
    content.swap(result);
    return found.size();
}

std::size_t AddToEveryLine(std::string_view content, std::string_view text, bool atStart,
                           CByteBuffer& out) {
    if (content.empty()) return 0;

    // The added text as written: every LF becomes CR LF.
    thread_local std::string written;
    written.clear();
    for (const char c : text) {
        if (c == '\n') written += '\r';
        written += c;
    }

    // Count the lines first so that the output is sized once.
    std::size_t lines = 0;
    for (const char* p = content.data(), *end = p + content.size(); p < end; ++lines) {
        const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        p = lf ? static_cast<const char*>(lf) + 1 : end;
    }
    // At most the content, plus the text and a CR LF per line (a CR before an LF is
    // dropped and put back, so it never adds).
    if (!out.Resize(content.size() + lines * (written.size() + kLineBreak.size())))
        return kOutOfMemory;

    char* w = out.data();
    auto put = [&w](std::string_view bytes) {
        std::memcpy(w, bytes.data(), bytes.size());
        w += bytes.size();
    };
    std::size_t pos = 0;
    while (pos < content.size()) {
        std::size_t lf = content.find('\n', pos);
        const std::size_t next = lf == std::string_view::npos ? content.size() : lf + 1;
        std::size_t end = lf == std::string_view::npos ? content.size() : lf;
        if (lf != std::string_view::npos && end > pos && content[end - 1] == '\r') --end;
        const std::string_view line = content.substr(pos, end - pos);
        if (atStart) {
            put(written);
            put(line);
        } else {
            put(line);
            put(written);
        }
        put(kLineBreak);
        pos = next;
    }
    out.Resize(static_cast<std::size_t>(w - out.data()));
    return lines;
}

bool AddToContent(std::string_view content, std::string_view text, bool atStart,
                  CByteBuffer& out) {
    if (!out.Resize(content.size() + text.size() + kLineBreak.size())) return false;
    char* w = out.data();
    const std::string_view parts[] = {atStart ? text : content, kLineBreak,
                                      atStart ? content : text};
    for (const auto part : parts) {
        if (!part.empty()) std::memcpy(w, part.data(), part.size());
        w += part.size();
    }
    return true;
}

CriterionResult ApplyCriterion(const EditCriterion& criterion, std::string_view content,
                               CByteBuffer& out) {
    const bool atStart = criterion.kind == CriterionKind::AddToLineStart ||
                         criterion.kind == CriterionKind::AddToFileStart;
    std::size_t count = 0;
    switch (criterion.kind) {
        case CriterionKind::Replace:
            count = ReplaceAll(content, criterion.text, criterion.replacement, out);
            break;
        case CriterionKind::AddToLineStart:
        case CriterionKind::AddToLineEnd:
            count = AddToEveryLine(content, criterion.text, atStart, out);
            break;
        case CriterionKind::AddToFileStart:
        case CriterionKind::AddToFileEnd:
            count = AddToContent(content, criterion.text, atStart, out) ? 1 : SIZE_MAX;
            break;
    }
    if (count == SIZE_MAX) return CriterionResult::NoMemory;
    return count ? CriterionResult::Changed : CriterionResult::Unchanged;
}

}  // namespace qf
