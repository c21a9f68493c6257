/*
 * Colours a unified diff for a terminal, one line at a time. Each hunk header sets how many old
 * and new lines are still to come, and while either count is above zero a line's first byte
 * decides its colour. Once both are used up, lines are judged as headers again, and whatever
 * matches no rule is copied uncoloured.
 */
#include "batch/diff_color.h"

#include <cstdlib>

namespace qf {
namespace {

constexpr std::string_view kBold = "\033[1m";
constexpr std::string_view kCyan = "\033[36m";
constexpr std::string_view kRed = "\033[31m";
constexpr std::string_view kGreen = "\033[32m";
constexpr std::string_view kReset = "\033[m";

// The line counts of a hunk header "@@ -a,b +c,d @@": how many old and new lines follow.
void HunkCounts(std::string_view header, std::size_t& oldLines, std::size_t& newLines) {
    const auto count = [&header](char sign) -> std::size_t {
        const std::size_t at = header.find(sign, 3);
        if (at == std::string_view::npos) return 0;
        const std::size_t comma = header.find(',', at);
        const std::size_t space = header.find(' ', at);
        // The comma counts only before the next space: in "@@ -1 +1,2 @@" the first comma belongs
        // to the new range, so the old count is 1, which a unified diff leaves out, and the new
        // one is 2.
        if (comma != std::string_view::npos && comma < space)
            return std::strtoul(std::string(header.substr(comma + 1, space - comma - 1)).c_str(), nullptr, 10);
        return 1;
    };
    oldLines = count('-');
    newLines = count('+');
}

void Append(std::string_view colour, std::string_view line, std::string& out) {
    const bool ends = line.ends_with('\n');
    if (ends) line.remove_suffix(1);
    out += colour;
    out += line;
    out += kReset;
    if (ends) out += '\n';
}

}  // namespace

std::string ColoredDiff(std::string_view diff) {
    std::string out;
    out.reserve(diff.size() + diff.size() / 4);
    // Inside a hunk, its body lines are told apart by their first byte alone: a removed
    // line may well begin with "--- ".
    std::size_t oldLeft = 0, newLeft = 0;
    while (!diff.empty()) {
        const std::size_t lf = diff.find('\n');
        const std::size_t end = lf == std::string_view::npos ? diff.size() : lf + 1;
        const std::string_view line = diff.substr(0, end);
        diff.remove_prefix(end);
        if (oldLeft + newLeft > 0 && !line.starts_with('\\')) {
            if (line.starts_with('-')) {
                Append(kRed, line, out);
                // Guarded because the count is unsigned and would wrap at zero.
                if (oldLeft) --oldLeft;
            } else if (line.starts_with('+')) {
                Append(kGreen, line, out);
                if (newLeft) --newLeft;
            } else {
                out += line;
                if (oldLeft) --oldLeft;
                if (newLeft) --newLeft;
            }
        } else if (line.starts_with("@@ ")) {
            HunkCounts(line, oldLeft, newLeft);
            Append(kCyan, line, out);
        } else if (line.starts_with("--- ") || line.starts_with("+++ ")) {
            Append(kBold, line, out);
        } else {
            out += line;
        }
    }
    return out;
}

}  // namespace qf
