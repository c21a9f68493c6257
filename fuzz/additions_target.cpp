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

// The file's first line break: CR LF when its first LF follows a CR, else LF.
std::string FirstBreak(std::string_view content) {
    const std::size_t lf = content.find('\n');
    return lf != std::string_view::npos && lf > 0 && content[lf - 1] == '\r' ? "\r\n" : "\n";
}

// Every CR LF of 'text' written as 'lineBreak'.
std::string WithBreak(std::string_view text, const std::string& lineBreak) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.substr(i, 2) == "\r\n") {
            out += lineBreak;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string_view Mark(std::string_view content) {
    return content.substr(0, content.starts_with("\xEF\xBB\xBF") ? 3 : 0);
}

// A line ends at LF, without that LF and a CR right before it; the end of the content
// ends the last line unless the content ended with LF. A UTF-8 byte-order mark stays
// first. With 'keep' each line keeps its own line end; otherwise it ends in CR LF.
std::string ReferenceLines(std::string_view content, std::string_view text, bool atStart,
                           bool keep, std::size_t& lines) {
    const std::string_view mark = Mark(content);
    content.remove_prefix(mark.size());
    std::string out(mark);
    lines = 0;
    const std::string added = keep ? WithBreak(text, FirstBreak(content)) : WithCrLf(text);
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        const bool lastWithoutBreak = end == std::string_view::npos;
        if (lastWithoutBreak) end = content.size();
        std::string_view line = content.substr(start, end - start);
        std::string_view lineEnd = lastWithoutBreak ? "" : "\n";
        if (!lastWithoutBreak && !line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
            lineEnd = "\r\n";
        }
        out += atStart ? added + std::string(line) : std::string(line) + added;
        out += keep ? lineEnd : "\r\n";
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
    const bool keep = flags & 2;
    const LineBreaks lineBreaks = keep ? LineBreaks::File : LineBreaks::CrLf;
    const std::string_view text = input.TakeText(16);
    const std::string_view content = input.TakeRest();
    const std::string_view untouched = "untouched";

    std::size_t expectedLines = 0;
    const std::string expected = ReferenceLines(content, text, atStart, keep, expectedLines);
    CByteBuffer out;
    if (!out.Assign(untouched)) return 0;
    const std::size_t lines = AddToEveryLine(content, text, atStart, out, lineBreaks);
    const std::string_view wanted = expectedLines == 0 ? untouched : std::string_view(expected);
    if (lines != expectedLines || out.view() != wanted)
        PropertyFailed("additions", "every line with " + Escaped(text) + " on " +
                                        Escaped(content) + " gave " + Escaped(out.view()));

    const std::string lineBreak = keep ? FirstBreak(content) : "\r\n";
    const std::string added = keep ? WithBreak(text, lineBreak) : std::string(text);
    const std::string_view mark = atStart ? Mark(content) : std::string_view();
    const std::string whole =
        atStart ? std::string(mark) + added + lineBreak + std::string(content.substr(mark.size()))
                : std::string(content) + lineBreak + added;
    if (!AddToContent(content, text, atStart, out, lineBreaks) || out.view() != whole)
        PropertyFailed("additions", "whole content with " + Escaped(text) + " on " +
                                        Escaped(content) + " gave " + Escaped(out.view()));
    return 0;
}

}  // namespace qf::fuzz
