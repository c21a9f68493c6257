#include "engine/content_edits.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_targets.h"

namespace qf::fuzz {
namespace {

std::string WithCrLf(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// A line ends at LF, without that LF and a CR right before it; the end of the content
// ends the last line unless the content ended with LF.
std::string ReferenceLines(std::string_view content, std::string_view text, bool atStart,
                           std::size_t& lines) {
    std::string out;
    lines = 0;
    const std::string added = WithCrLf(text);
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        const bool lastWithoutBreak = end == std::string_view::npos;
        if (lastWithoutBreak) end = content.size();
        std::string_view line = content.substr(start, end - start);
        if (!lastWithoutBreak && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        out += atStart ? added + std::string(line) : std::string(line) + added;
        out += "\r\n";
        ++lines;
        start = end + 1;
    }
    return out;
}

}  // namespace

int FuzzAdditions(const std::uint8_t* data, std::size_t size) {
    CFuzzInput input(data, size);
    const std::uint8_t flags = input.TakeByte();
    const bool atStart = flags & 1;
    const std::string_view text = input.TakeText(16);
    const std::string_view content = input.TakeRest();
    const std::string_view untouched = "untouched";

    std::size_t expectedLines = 0;
    const std::string expected = ReferenceLines(content, text, atStart, expectedLines);
    CByteBuffer out;
    if (!out.Assign(untouched)) return 0;
    const std::size_t lines = AddToEveryLine(content, text, atStart, out);
    const std::string_view wanted = expectedLines == 0 ? untouched : std::string_view(expected);
    if (lines != expectedLines || out.view() != wanted)
        PropertyFailed("additions", "every line with " + Escaped(text) + " on " +
                                        Escaped(content) + " gave " + Escaped(out.view()));

    const std::string whole = atStart ? std::string(text) + "\r\n" + std::string(content)
                                      : std::string(content) + "\r\n" + std::string(text);
    if (!AddToContent(content, text, atStart, out) || out.view() != whole)
        PropertyFailed("additions", "whole content with " + Escaped(text) + " on " +
                                        Escaped(content) + " gave " + Escaped(out.view()));
    return 0;
}

}  // namespace qf::fuzz
