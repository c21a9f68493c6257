/*
 * Writes the difference between two contents as a unified diff, appended to the caller's string.
 * The contents are split into lines, a greedy walk finds the runs that differ, and nearby runs are
 * joined into hunks with context around them. UTF-16 text is decoded first and announced by a
 * leading note, then takes the same path. Lines are views into the contents and not copies, so
 * these must stay alive until the diff is written.
 */
#include "engine/unified_diff.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/content_edits.h"
#include "engine/content_hash.h"
#include "platform/code_page.h"
#include "platform/paths.h"

namespace qf {
namespace {

// Sets both the lines shown around a change and, doubled, the gap at which two changes still share
// a hunk.
constexpr std::size_t kContext = 3;
// How far past a changed line the search for the next common line looks.
constexpr std::size_t kLookAhead = 64;

struct CLine {
    std::string_view text;  // with its line end
    std::uint64_t hash;
};

// "a\nb" gives "a\n" and "b", and empty content gives no lines. As the line end belongs to the
// text, "b" and "b\n" differ, which lets a final line break that was added or removed show up as a
// change.
std::vector<CLine> SplitLines(std::string_view content) {
    std::vector<CLine> lines;
    std::size_t pos = 0;
    while (pos < content.size()) {
        const std::size_t lf = content.find('\n', pos);
        const std::size_t end = lf == std::string_view::npos ? content.size() : lf + 1;
        const std::string_view text = content.substr(pos, end - pos);
        lines.push_back({text, ContentHash(text)});
        pos = end;
    }
    return lines;
}

// The hash rejects most unequal lines quickly; the text is compared as well, so two lines with the
// same hash are not mistaken for each other.
bool Same(const CLine& a, const CLine& b) { return a.hash == b.hash && a.text == b.text; }

// One run of changed lines: [nOld, nOld + nOldCount) became [nNew, nNew + nNewCount).
struct CChange {
    // One count may be 0: no old lines means an insertion, no new lines a deletion.
    std::size_t nOld, nOldCount, nNew, nNewCount;
};

// Walks both sides together; at a difference, the nearest pair of equal lines within
// the look-ahead (fewest lines skipped on both sides) ends the change.
std::vector<CChange> FindChanges(const std::vector<CLine>& a, const std::vector<CLine>& b) {
    std::vector<CChange> changes;
    std::size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        if (i < a.size() && j < b.size() && Same(a[i], b[j])) {
            ++i, ++j;
            continue;
        }
        std::size_t skipA = a.size() - i, skipB = b.size() - j;  // to the end by default
        bool found = false;
        // d is the number of lines skipped on both sides together, tried from the smallest up. For
        // x, y against n, x, y, d = 1 with da = 0 and db = 1 finds x again, so one line was
        // inserted. On a tie, skipping fewer old lines wins.
        for (std::size_t d = 1; d <= 2 * kLookAhead && !found; ++d) {
            for (std::size_t da = 0; da <= d; ++da) {
                const std::size_t db = d - da;
                if (i + da >= a.size() || j + db >= b.size()) continue;
                if (da > kLookAhead || db > kLookAhead) continue;
                if (Same(a[i + da], b[j + db])) {
                    skipA = da, skipB = db, found = true;
                    break;
                }
            }
        }
        // Needs more than a block left on both sides; otherwise the rest of both becomes one
        // change. Blocks that follow each other directly have no gap, so they end up in the same
        // hunk.
        if (!found && i + kLookAhead < a.size() && j + kLookAhead < b.size())
            skipA = skipB = kLookAhead;  // nothing in reach: take a block and look again
        changes.push_back({i, skipA, j, skipB});
        // At least one of the two skips is above zero, so each turn moves forward and the loop
        // ends.
        i += skipA;
        j += skipB;
    }
    return changes;
}

void AppendLine(char mark, const CLine& line, std::string& out) {
    out += mark;
    out += line.text;
    // Lines bring their own line break; only a last line without one needs it added, along with
    // the marker that patch tools expect.
    if (line.text.empty() || line.text.back() != '\n') out += "\n\\ No newline at end of file\n";
}

// "@@ -start,count +start,count @@", with the conventions of unified diffs: lines
// counted from 1, and an empty side named by the line before it.
void AppendHunkHeader(std::size_t oldStart, std::size_t oldCount, std::size_t newStart,
                      std::size_t newCount, std::string& out) {
    // Starts arrive counted from 0. Start 4 with count 3 gives "5,3", count 1 gives just "5", and
    // count 0 gives "4,0", the line before the gap. An empty file gives "0,0".
    const auto range = [&out](std::size_t start, std::size_t count) {
        out += std::to_string(count ? start + 1 : start);
        if (count != 1) {
            out += ',';
            out += std::to_string(count);
        }
    };
    out += "@@ -";
    range(oldStart, oldCount);
    out += " +";
    range(newStart, newCount);
    out += " @@\n";
}

bool NeedsQuotes(std::string_view name) {
    // Read as unsigned, so bytes from 0x80 up are not taken for negative numbers; names in UTF-8
    // beyond ASCII are therefore quoted. A space alone needs no quotes.
    for (const unsigned char c : name)
        if (c < 0x20 || c == '"' || c == '\\' || c >= 0x7F) return true;
    return false;
}

// One header line: the mark, then the prefixed name, quoted where it must be.
void AppendFileName(std::string_view mark, std::string_view prefix, std::string_view path,
                    std::string& out) {
    out += mark;
    std::string name(prefix);
    name += DiffPath(path);
    if (!NeedsQuotes(name)) {
        out += name;
        // A tab ends the name for patch, which would otherwise stop at the space.
        if (name.find(' ') != std::string::npos) out += '\t';
        out += '\n';
        return;
    }
    static constexpr char kOctal[] = "01234567";
    out += '"';
    for (const unsigned char c : name) {
        switch (c) {
            case '\a': out += "\\a"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\v': out += "\\v"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            default:
                if (c < 0x20 || c >= 0x7F) {
                    out += '\\';
                    // Three digits each time, so that a digit following in the name cannot be read
                    // as part of the code. The byte 0xE9 becomes \351.
                    out += kOctal[c >> 6];
                    out += kOctal[(c >> 3) & 7];
                    out += kOctal[c & 7];
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += "\"\n";
}

}  // namespace

std::string DiffPath(std::string_view path) {
    // On Windows a name given as "sub\x.htm" is "sub/x.htm" to git too.
    const std::string_view separators = BackslashSeparates() ? "/\\" : "/";
    std::string normal;
    // Empty parts and "." are dropped: "./sub//x.htm" becomes "sub/x.htm", and a leading slash
    // disappears. A ".." is kept as it is.
    while (!path.empty()) {
        const std::size_t slash = path.find_first_of(separators);
        const std::string_view part = path.substr(0, slash);
        path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
        if (part.empty() || part == ".") continue;
        if (!normal.empty()) normal += '/';
        normal += part;
    }
    return normal;
}

// Tests for the note that AppendFileDiff puts first, so both must use the same constant.
bool IsDecodedFileDiff(std::string_view diff) { return diff.starts_with(kDecodedDiffStart); }

std::string_view DiffName(std::string_view path, std::span<const std::string> bases) {
    // The shortest matching base is cut, which keeps the most of the path: with bases "/w/" and
    // "/w/sub/", "/w/sub/x" becomes "sub/x". Without a match the whole path is returned.
    std::size_t cut = 0;
    bool found = false;
    for (const std::string& base : bases) {
        if (base.empty() || !path.starts_with(base)) continue;
        if (!found || base.size() < cut) cut = base.size();
        found = true;
    }
    return path.substr(cut);
}

void AppendUnifiedDiff(std::string_view path, std::string_view former, std::string_view fresh,
                       std::string& out) {
    if (former == fresh) return;
    const std::vector<CLine> a = SplitLines(former), b = SplitLines(fresh);
    const std::vector<CChange> changes = FindChanges(a, b);
    if (changes.empty()) return;

    AppendFileName("--- ", "a/", path, out);
    AppendFileName("+++ ", "b/", path, out);
    // Changes whose context would touch or overlap go into one hunk.
    for (std::size_t first = 0; first < changes.size();) {
        // Up to 6 common lines between two changes keep them together. If one old line changes at
        // index 10, a change at 17 joins it, as the gap is 6, but one at 18 starts a new hunk.
        std::size_t last = first;
        while (last + 1 < changes.size() &&
               changes[last + 1].nOld - (changes[last].nOld + changes[last].nOldCount) <=
                   2 * kContext)
            ++last;
        // The minimum keeps the unsigned start from going below 0 for a change near the top.
        const std::size_t oldStart = changes[first].nOld - std::min(kContext, changes[first].nOld);
        // The lines just before a change are common to both sides, so the new side steps back by
        // as many lines as the old one; the end is worked out likewise.
        const std::size_t newStart = changes[first].nNew - (changes[first].nOld - oldStart);
        const std::size_t oldEnd =
            std::min(a.size(), changes[last].nOld + changes[last].nOldCount + kContext);
        const std::size_t newEnd = changes[last].nNew + changes[last].nNewCount +
                                   (oldEnd - changes[last].nOld - changes[last].nOldCount);
        AppendHunkHeader(oldStart, oldEnd - oldStart, newStart, newEnd - newStart, out);

        // i follows the old side only. Context lines are the same on both sides, so they can all
        // be taken from there.
        std::size_t i = oldStart;
        for (std::size_t c = first; c <= last; ++c) {
            for (; i < changes[c].nOld; ++i) AppendLine(' ', a[i], out);
            for (std::size_t k = 0; k < changes[c].nOldCount; ++k) AppendLine('-', a[i + k], out);
            for (std::size_t k = 0; k < changes[c].nNewCount; ++k)
                AppendLine('+', b[changes[c].nNew + k], out);
            i += changes[c].nOldCount;
        }
        for (; i < oldEnd; ++i) AppendLine(' ', a[i], out);
        first = last + 1;
    }
}

void AppendFileDiff(std::string_view path, std::string_view former, std::string_view fresh,
                    std::string& out) {
    // The former content alone decides how both sides are decoded.
    const Utf16Mark mark = Utf16MarkOf(former);
    if (mark == Utf16Mark::None || former == fresh) {
        AppendUnifiedDiff(path, former, fresh, out);
        return;
    }
    const bool bigEndian = mark == Utf16Mark::BigEndian;
    out += kDecodedDiffStart;
    out += bigEndian ? "BE text; its lines are shown decoded.\n"
                     : "LE text; its lines are shown decoded.\n";
    const CCodePage& page = SystemCodePage();
    // The first two bytes are the byte order mark and are no text. The fresh content may be
    // shorter than that, even empty, and substr would throw for a start past its end.
    AppendUnifiedDiff(path, ConvertFromUtf16(former.substr(2), bigEndian, page),
                      ConvertFromUtf16(fresh.substr(std::min<std::size_t>(2, fresh.size())),
                                       bigEndian, page),
                      out);
}

}  // namespace qf
