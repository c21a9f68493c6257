#include "engine/content_edits.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <vector>

#include "engine/beside_thread.h"
#include "engine/shifted_write.h"
#include "engine/text_search.h"
#include "match/matcher.h"
#include "match/utf16_text.h"
#include "platform/thread_scratch.h"

namespace qf {
namespace {

constexpr std::size_t kOutOfMemory = SIZE_MAX;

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

// From this size a pass over a content is split in two, one half on each core.
constexpr std::size_t kSplitFrom = std::size_t{16} << 20;

// Copies the content's bytes [begin, end) into 'out' with the occurrences 'found' (all
// of them within those bytes) replaced.
void BuildReplacedPart(std::string_view content, std::size_t begin, std::size_t end,
                       std::size_t textSize, std::string_view replacement,
                       std::span<const std::size_t> found, char* out) {
    std::size_t from = begin;
    for (const std::size_t at : found) {
        std::memcpy(out, content.data() + from, at - from);
        out += at - from;
        if (!replacement.empty()) std::memcpy(out, replacement.data(), replacement.size());
        out += replacement.size();
        from = at + textSize;
    }
    std::memcpy(out, content.data() + from, end - from);
}

// Copies 'content' into 'out' with every occurrence replaced. A large content is copied
// in two halves at once, so that both cores copy and take the fresh pages of 'out'.
void BuildReplaced(std::string_view content, std::size_t textSize, std::string_view replacement,
                   const std::vector<std::size_t>& found, char* out) {
    if (content.size() < kSplitFrom) {
        BuildReplacedPart(content, 0, content.size(), textSize, replacement, found, out);
        return;
    }
    // The second half begins at the middle, or after an occurrence that reaches past it;
    // the occurrences do not overlap, so the next one begins there or later.
    const std::size_t middle = content.size() / 2;
    const auto k = static_cast<std::size_t>(std::lower_bound(found.begin(), found.end(), middle) - found.begin());
    const std::size_t split = k > 0 ? std::max(middle, found[k - 1] + textSize) : middle;
    const std::size_t splitOut = split - k * textSize + k * replacement.size();
    const std::span<const std::size_t> all(found);
    CBesideThread second([&] {
        BuildReplacedPart(content, split, content.size(), textSize, replacement, all.subspan(k),
                          out + splitOut);
    });
    BuildReplacedPart(content, 0, split, textSize, replacement, all.first(k), out);
    second.Join();
}

// The bytes of CR and LF in a text form, and the width of its code units; a line end
// is found only at a whole unit.
struct CLineCodes {
    std::size_t width;
    std::string_view cr;
    std::string_view lf;
    std::string_view crlf;
};
constexpr CLineCodes kByteCodes{1, "\r", "\n", kLineBreak};

// The UTF-8 byte-order mark that 'content' begins with, or nothing.
std::string_view MarkOf(std::string_view content) {
    return content.starts_with(kUtf8Mark) ? content.substr(0, kUtf8Mark.size()) : std::string_view();
}

// The next LF unit at or after 'from', itself a unit boundary; npos when there is none.
std::size_t FindLineFeed(std::string_view body, std::size_t from, const CLineCodes& codes) {
    if (codes.width == 1) {
        const void* lf = std::memchr(body.data() + from, '\n', body.size() - from);
        return lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - body.data())
                  : std::string_view::npos;
    }
    for (;;) {
        const std::size_t at = FindText(body, codes.lf, from);
        if (at == std::string_view::npos || at % codes.width == 0) return at;
        from = at + 1;
    }
}

// 'text' with every CR LF written as 'lineBreak', in 'scratch' when that changes it.
std::string_view WithLineBreak(std::string_view text, std::string_view lineBreak,
                               std::string& scratch) {
    if (lineBreak == kLineBreak || text.find(kLineBreak) == std::string_view::npos) return text;
    scratch.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            scratch += lineBreak;
            ++i;
        } else {
            scratch += text[i];
        }
    }
    return scratch;
}

// 'text' with every CR LF written as the content's first line break, which is looked
// for only when the text holds one.
std::string_view WithFileLineBreak(std::string_view text, std::string_view content,
                                   std::string& scratch) {
    if (text.find(kLineBreak) == std::string_view::npos) return text;
    return WithLineBreak(text, FirstLineBreak(content), scratch);
}

// 'mark', then every line of 'body' with 'added' at its start or end. A line ends at
// an LF unit, without it and a CR unit directly before it; with CrLf each line is
// followed by CR LF, with File by its own line end. Returns the number of lines.
std::size_t AddToLines(std::string_view mark, std::string_view body, std::string_view added,
                       bool atStart, LineBreaks lineBreaks, const CLineCodes& codes,
                       CByteBuffer& out) {
    if (body.empty()) return 0;
    const bool keep = lineBreaks == LineBreaks::File;

    // Count the lines first so that the output is sized once.
    std::size_t lines = 0;
    for (std::size_t p = 0; p < body.size(); ++lines) {
        const std::size_t lf = FindLineFeed(body, p, codes);
        p = lf == std::string_view::npos ? body.size() : lf + codes.width;
    }
    // At most the content, plus the text and a CR LF per line (a CR before an LF is
    // dropped and put back, so it never adds); kept line ends are part of the content.
    if (!out.Resize(mark.size() + body.size() +
                    lines * (added.size() + (keep ? 0 : codes.crlf.size()))))
        return kOutOfMemory;

    char* w = out.data();
    auto put = [&w](std::string_view bytes) {
        if (bytes.empty()) return;
        std::memcpy(w, bytes.data(), bytes.size());
        w += bytes.size();
    };
    put(mark);
    std::size_t pos = 0;
    while (pos < body.size()) {
        const std::size_t lf = FindLineFeed(body, pos, codes);
        const std::size_t next = lf == std::string_view::npos ? body.size() : lf + codes.width;
        std::size_t end = lf == std::string_view::npos ? body.size() : lf;
        if (lf != std::string_view::npos && end >= pos + codes.width &&
            body.substr(end - codes.width, codes.width) == codes.cr)
            end -= codes.width;
        const std::string_view line = body.substr(pos, end - pos);
        if (atStart) {
            put(added);
            put(line);
        } else {
            put(line);
            put(added);
        }
        put(keep ? body.substr(end, next - end) : codes.crlf);
        pos = next;
    }
    out.Resize(static_cast<std::size_t>(w - out.data()));
    return lines;
}

// At start: 'mark', 'text', the line break, 'body'; at end: 'body', the line break,
// 'text' (the mark is then part of the body).
bool JoinContent(std::string_view mark, std::string_view body, std::string_view text,
                 std::string_view lineBreak, bool atStart, CByteBuffer& out) {
    if (!out.Resize(mark.size() + body.size() + text.size() + lineBreak.size())) return false;
    char* w = out.data();
    const std::string_view parts[] = {mark, atStart ? text : body, lineBreak,
                                      atStart ? body : text};
    for (const auto part : parts) {
        if (!part.empty()) std::memcpy(w, part.data(), part.size());
        w += part.size();
    }
    return true;
}

// 'parts' one after the other.
bool Concatenate(std::initializer_list<std::string_view> parts, CByteBuffer& out) {
    std::size_t size = 0;
    for (const auto part : parts) size += part.size();
    if (!out.Resize(size)) return false;
    char* w = out.data();
    for (const auto part : parts) {
        if (!part.empty()) std::memcpy(w, part.data(), part.size());
        w += part.size();
    }
    return true;
}

// 'text' added to the end of 'content' in the file's own line breaks ('body' is the
// content after its byte-order mark): a content that ends in a line break gets the
// text and that same line break after it, so that it still ends in one; a content
// whose last line has no line end gets 'lineBreak' (its first one) and the text; a
// content without any text (nothing, or a mark alone) gets the text alone.
bool AddToEndKeepingLineBreaks(std::string_view content, std::string_view body,
                               std::string_view text, std::string_view lineBreak,
                               const CLineCodes& codes, CByteBuffer& out) {
    if (body.empty()) return Concatenate({content, text}, out);
    if (body.ends_with(codes.lf)) {
        const std::string_view last = body.ends_with(codes.crlf) ? codes.crlf : codes.lf;
        return Concatenate({content, text, last}, out);
    }
    return Concatenate({content, lineBreak, text}, out);
}

constexpr CLineCodes kUtf16LeCodes{2, std::string_view("\r\0", 2), std::string_view("\n\0", 2),
                                   std::string_view("\r\0\n\0", 4)};
constexpr CLineCodes kUtf16BeCodes{2, std::string_view("\0\r", 2), std::string_view("\0\n", 2),
                                   std::string_view("\0\r\0\n", 4)};

// Every occurrence of 'text' (whole code units) in UTF-16 'content' after its mark,
// each starting at a whole code unit, with the replacement in its place.
std::size_t ReplaceUnits(std::string_view content, std::string_view text,
                         std::string_view replacement, CByteBuffer& out) {
    if (text.empty()) return 0;
    // The start of every occurrence, in order; kept by the worker between files.
    QF_THREAD_SCRATCH std::vector<std::size_t> found;
    found.clear();
    for (std::size_t from = 2;;) {
        const std::size_t at = FindText(content, text, from);
        if (at == std::string_view::npos) break;
        if (at % 2 != 0) {  // straddles two code units: no occurrence
            from = at + 1;
            continue;
        }
        found.push_back(at);
        from = at + text.size();
    }
    if (found.empty()) return 0;
    if (!out.Resize(content.size() - found.size() * text.size() + found.size() * replacement.size()))
        return kOutOfMemory;
    BuildReplaced(content, text.size(), replacement, found, out.data());
    return found.size();
}

// One criterion on UTF-16 text: the texts get their line breaks as in the code page,
// then are converted to the content's byte order.
CriterionResult ApplyToUtf16(const EditCriterion& criterion, std::string_view content,
                             CByteBuffer& out, LineBreaks lineBreaks, bool bigEndian,
                             const CCodePage& codePage, std::size_t& count) {
    const CLineCodes& codes = bigEndian ? kUtf16BeCodes : kUtf16LeCodes;
    const std::string_view mark = content.substr(0, 2);
    const std::string_view body = content.substr(2);
    const bool keep = lineBreaks == LineBreaks::File;
    // The body's first line break, as the code page writes it.
    std::string_view lineBreak = "\n";
    if (const std::size_t lf = FindLineFeed(body, 0, codes);
        lf != std::string_view::npos && lf >= 2 && body.substr(lf - 2, 2) == codes.cr)
        lineBreak = kLineBreak;
    QF_THREAD_SCRATCH std::string scratch, text, replacement;
    const auto convert = [&](std::string_view bytes, std::string& units) {
        if (keep) bytes = WithLineBreak(bytes, lineBreak, scratch);
        return ConvertToUtf16(bytes, bigEndian, codePage, units);
    };

    const bool atStart = criterion.kind == CriterionKind::AddToLineStart ||
                         criterion.kind == CriterionKind::AddToFileStart;
    count = 0;
    switch (criterion.kind) {
        case CriterionKind::Replace:
            if (!convert(criterion.text, text) || !convert(criterion.replacement, replacement))
                return CriterionResult::Unconvertible;
            count = ReplaceUnits(content, text, replacement, out);
            break;
        case CriterionKind::AddToLineStart:
        case CriterionKind::AddToLineEnd: {
            std::string_view added = criterion.text;
            if (!keep) {  // every LF becomes CR LF
                replacement.clear();
                for (const char c : added) {
                    if (c == '\n') replacement += '\r';
                    replacement += c;
                }
                added = replacement;
            }
            if (!convert(added, text)) return CriterionResult::Unconvertible;
            count = AddToLines(mark, body, text, atStart, lineBreaks, codes, out);
            break;
        }
        case CriterionKind::AddToFileStart:
        case CriterionKind::AddToFileEnd:
            if (!convert(criterion.text, text)) return CriterionResult::Unconvertible;
            if (keep && !atStart) {
                count = AddToEndKeepingLineBreaks(content, body, text,
                                                  lineBreak != kLineBreak ? codes.lf : codes.crlf,
                                                  codes, out)
                            ? 1
                            : kOutOfMemory;
                break;
            }
            count = JoinContent(atStart ? mark : std::string_view(), atStart ? body : content, text,
                                keep && lineBreak != kLineBreak ? codes.lf : codes.crlf, atStart,
                                out)
                        ? 1
                        : kOutOfMemory;
            break;
    }
    if (count == kOutOfMemory) return CriterionResult::NoMemory;
    return count ? CriterionResult::Changed : CriterionResult::Unchanged;
}

// A Replace with options: matched on UTF-8 text (UTF-16 decoded first and encoded back).
CriterionResult ApplyLogged(const EditCriterion& criterion, std::string_view content,
                            CByteBuffer& out, std::size_t& edits, LineBreaks lineBreaks,
                            const CCodePage& codePage, CHunkLog* hunks);

// ReplaceAll, with each occurrence told to 'hunks' when given.
std::size_t ReplaceAllLogged(std::string_view content, std::string_view text,
                             std::string_view replacement, CByteBuffer& out,
                             const CCodePage& codePage, CHunkLog* hunks) {
    if (text.empty()) return 0;
    // The start of every occurrence, in order; kept by the worker between files.
    QF_THREAD_SCRATCH std::vector<std::size_t> found;
    FindOccurrences(content, text, codePage, found);
    if (found.empty()) return 0;
    const std::size_t newSize =
        content.size() - found.size() * text.size() + found.size() * replacement.size();
    if (hunks) {
        for (const std::size_t at : found) hunks->Add(at, text.size(), replacement.size());
        // A write that makes the new content from the log, chunk by chunk, needs it
        // not built here.
        if (hunks->MayLeaveUnbuilt(newSize)) {
            hunks->LeaveUnbuilt(replacement, newSize);
            return found.size();
        }
        if (hunks->mayBuild && !hunks->mayBuild()) return kOutOfMemory;
    }
    if (!out.Resize(newSize)) return kOutOfMemory;
    BuildReplaced(content, text.size(), replacement, found, out.data());
    return found.size();
}

CriterionResult ApplyMatcher(const EditCriterion& criterion, std::string_view content,
                             CByteBuffer& out, LineBreaks lineBreaks, std::size_t& edits,
                             CHunkLog* hunks) {
    const std::shared_ptr<const CMatcher> matcher =
        SharedMatcher(criterion.text, criterion.replacement, criterion.options);
    if (!matcher) return CriterionResult::BadCriterion;
    const Utf16Mark mark = Utf16MarkOf(content);
    if (mark == Utf16Mark::None) {
        const bool lfReplacement =
            lineBreaks == LineBreaks::File && FirstLineBreak(content) != kLineBreak;
        const CMatcher::ReplacedPart log = [hunks](std::size_t offset, std::size_t length,
                                                   std::size_t newLength) {
            hunks->Add(offset, length, newLength);
        };
        const std::size_t count = matcher->ReplaceAll(content, lfReplacement, out, hunks ? &log : nullptr);
        if (count == kOutOfMemory) return CriterionResult::NoMemory;
        edits = count;
        return count ? CriterionResult::Changed : CriterionResult::Unchanged;
    }
    if (hunks) hunks->bUsable = false;
    QF_THREAD_SCRATCH std::string decoded, encoded;
    QF_THREAD_SCRATCH CByteBuffer replaced;
    const bool bigEndian = mark == Utf16Mark::BigEndian;
    if (!Utf16ToUtf8(content.substr(2), bigEndian, decoded)) return CriterionResult::Undecodable;
    const bool lfReplacement =
        lineBreaks == LineBreaks::File && FirstLineBreak(decoded) != kLineBreak;
    const std::size_t count = matcher->ReplaceAll(decoded, lfReplacement, replaced);
    if (count == kOutOfMemory) return CriterionResult::NoMemory;
    if (count == 0) return CriterionResult::Unchanged;
    if (!Utf8ToUtf16(replaced.view(), bigEndian, encoded)) return CriterionResult::Unconvertible;
    if (!out.Assign(content.substr(0, 2)) || !out.Append(encoded)) return CriterionResult::NoMemory;
    edits = count;
    return CriterionResult::Changed;
}

}  // namespace

Utf16Mark Utf16MarkOf(std::string_view content) {
    if (content.size() < 2 || content.size() % 2 != 0) return Utf16Mark::None;
    if (content.starts_with("\xFF\xFE") && !content.starts_with(std::string_view("\xFF\xFE\0\0", 4)))
        return Utf16Mark::LittleEndian;
    if (content.starts_with("\xFE\xFF")) return Utf16Mark::BigEndian;
    return Utf16Mark::None;
}

bool IsBinaryContent(std::string_view content) {
    if (content.empty() || Utf16MarkOf(content) != Utf16Mark::None) return false;
    // Often the first pass over a large file just mapped: two cores share it.
    const auto holdsNul = [](std::string_view bytes) {
        return std::memchr(bytes.data(), '\0', bytes.size()) != nullptr;
    };
    if (content.size() < kSplitFrom) return holdsNul(content);
    bool secondHalf = false;
    CBesideThread second([&] { secondHalf = holdsNul(content.substr(content.size() / 2)); });
    const bool firstHalf = holdsNul(content.substr(0, content.size() / 2));
    second.Join();
    return firstHalf || secondHalf;
}

std::size_t ReplaceAll(std::string_view content, std::string_view text,
                       std::string_view replacement, CByteBuffer& out,
                       const CCodePage& codePage) {
    return ReplaceAllLogged(content, text, replacement, out, codePage, nullptr);
}

std::size_t ReplaceAll(std::string& content, std::string_view text, std::string_view replacement,
                       const CCodePage& codePage) {
    if (text.empty()) return 0;
    // The start of every occurrence, in order; kept by the worker between files.
    QF_THREAD_SCRATCH std::vector<std::size_t> found;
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

std::string_view FirstLineBreak(std::string_view content) {
    const std::size_t lf = content.find('\n');
    return lf != std::string_view::npos && lf > 0 && content[lf - 1] == '\r' ? kLineBreak : "\n";
}

std::size_t AddToEveryLine(std::string_view content, std::string_view text, bool atStart,
                           CByteBuffer& out, LineBreaks lineBreaks) {
    const std::string_view mark = MarkOf(content);
    const std::string_view body = content.substr(mark.size());
    QF_THREAD_SCRATCH std::string scratch;
    std::string_view written;
    if (lineBreaks == LineBreaks::File) {
        written = WithFileLineBreak(text, body, scratch);
    } else {
        // Every LF becomes CR LF.
        scratch.clear();
        for (const char c : text) {
            if (c == '\n') scratch += '\r';
            scratch += c;
        }
        written = scratch;
    }
    return AddToLines(mark, body, written, atStart, lineBreaks, kByteCodes, out);
}

bool AddToContent(std::string_view content, std::string_view text, bool atStart,
                  CByteBuffer& out, LineBreaks lineBreaks) {
    const std::string_view mark = atStart ? MarkOf(content) : std::string_view();
    std::string_view lineBreak = kLineBreak;
    QF_THREAD_SCRATCH std::string written;  // 'text' may point into it to the end
    if (lineBreaks == LineBreaks::File) {
        lineBreak = FirstLineBreak(content);
        text = WithLineBreak(text, lineBreak, written);
        if (!atStart)
            return AddToEndKeepingLineBreaks(content, content.substr(MarkOf(content).size()), text,
                                             lineBreak, kByteCodes, out);
    }
    return JoinContent(mark, content.substr(mark.size()), text, lineBreak, atStart, out);
}

CriterionResult ApplyCriterion(const EditCriterion& criterion, std::string_view content,
                               CByteBuffer& out, LineBreaks lineBreaks,
                               const CCodePage& codePage) {
    std::size_t edits = 0;
    return ApplyCriterion(criterion, content, out, edits, lineBreaks, codePage);
}

CriterionResult ApplyCriterion(const EditCriterion& criterion, std::string_view content,
                               CByteBuffer& out, std::size_t& edits, LineBreaks lineBreaks,
                               const CCodePage& codePage) {
    return ApplyLogged(criterion, content, out, edits, lineBreaks, codePage, nullptr);
}

CriterionResult ApplyCriterion(const EditCriterion& criterion, std::string_view content,
                               CByteBuffer& out, std::size_t& edits, LineBreaks lineBreaks,
                               CHunkLog& hunks) {
    return ApplyLogged(criterion, content, out, edits, lineBreaks, SystemCodePage(), &hunks);
}

namespace {

CriterionResult ApplyLogged(const EditCriterion& criterion, std::string_view content,
                            CByteBuffer& out, std::size_t& edits, LineBreaks lineBreaks,
                            const CCodePage& codePage, CHunkLog* hunks) {
    edits = 0;
    if (criterion.kind == CriterionKind::Replace && !criterion.options.IsPlain())
        return ApplyMatcher(criterion, content, out, lineBreaks, edits, hunks);
    // Only a Replace of bytes outside UTF-16 text says what it wrote over.
    if (hunks && (criterion.kind != CriterionKind::Replace || Utf16MarkOf(content) != Utf16Mark::None))
        hunks->bUsable = false;
    // A text replaced by itself changes nothing, though it is found.
    if (criterion.kind == CriterionKind::Replace && criterion.text == criterion.replacement)
        return CriterionResult::Unchanged;
    if (const Utf16Mark mark = Utf16MarkOf(content); mark != Utf16Mark::None) {
        const CriterionResult result = ApplyToUtf16(criterion, content, out, lineBreaks,
                                                    mark == Utf16Mark::BigEndian, codePage, edits);
        if (result != CriterionResult::Changed) edits = 0;
        return result;
    }
    const bool atStart = criterion.kind == CriterionKind::AddToLineStart ||
                         criterion.kind == CriterionKind::AddToFileStart;
    std::size_t count = 0;
    switch (criterion.kind) {
        case CriterionKind::Replace:
            if (lineBreaks == LineBreaks::File) {
                QF_THREAD_SCRATCH std::string text, replacement;
                count = ReplaceAllLogged(content, WithFileLineBreak(criterion.text, content, text),
                                         WithFileLineBreak(criterion.replacement, content, replacement),
                                         out, codePage, hunks);
            } else {
                count = ReplaceAllLogged(content, criterion.text, criterion.replacement, out,
                                         codePage, hunks);
            }
            break;
        case CriterionKind::AddToLineStart:
        case CriterionKind::AddToLineEnd:
            count = AddToEveryLine(content, criterion.text, atStart, out, lineBreaks);
            break;
        case CriterionKind::AddToFileStart:
        case CriterionKind::AddToFileEnd:
            count = AddToContent(content, criterion.text, atStart, out, lineBreaks) ? 1 : SIZE_MAX;
            break;
    }
    if (count == SIZE_MAX) return CriterionResult::NoMemory;
    edits = count;
    return count ? CriterionResult::Changed : CriterionResult::Unchanged;
}

}  // namespace

}  // namespace qf
