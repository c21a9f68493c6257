#include <vector>

#include "engine/content_edits.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_targets.h"

namespace qf::fuzz {
namespace {

// A match may start only where a character of the content starts, counting the
// characters from the content's start; the scan goes on after the text replaced. (A
// search text that ends with a lone lead byte may end a match inside a character: the
// trail byte after it is still no place for a match to start.)
std::string ReferenceReplace(std::uint8_t page, std::string_view content, std::string_view text,
                             std::string_view replacement, std::size_t& count) {
    std::string out;
    count = 0;
    if (text.empty()) return std::string(content);
    std::vector<bool> starts(content.size() + 1, false);
    for (std::size_t pos = 0; pos < content.size(); pos += ReferenceCharLength(page, content, pos))
        starts[pos] = true;
    for (std::size_t pos = 0; pos < content.size();) {
        if (starts[pos] && content.substr(pos, text.size()) == text) {
            out += replacement;
            pos += text.size();
            ++count;
        } else {
            out += content[pos++];
        }
    }
    return out;
}

}  // namespace

int FuzzReplaceAll(const std::uint8_t* data, std::size_t size) {
    CFuzzInput input(data, size);
    const std::uint8_t page = input.TakeByte();
    const std::string_view text = input.TakeText(12);
    const std::string_view replacement = input.TakeText(12);
    const std::string_view content = input.TakeRest();
    // UTF-8 needs no boundaries for a well-formed text; a malformed one may match
    // inside a character, which the plain scan in the single-byte set describes.
    const std::uint8_t referencePage = page % 3 == 1 ? 0 : page;

    std::size_t expectedCount = 0;
    const std::string expected =
        ReferenceReplace(referencePage, content, text, replacement, expectedCount);
    const CCodePage codePage = PickCodePage(page);

    std::string inPlace(content);
    const std::size_t count = ReplaceAll(inPlace, text, replacement, codePage);
    if (count != expectedCount || inPlace != expected)
        PropertyFailed("replace_all", "in place: " + Escaped(text) + " -> " + Escaped(replacement) +
                                          " in " + Escaped(content) + " gave " + Escaped(inPlace));

    CByteBuffer out;
    const std::string_view untouched = "untouched";
    if (!out.Assign(untouched)) return 0;
    const std::size_t bufferCount = ReplaceAll(content, text, replacement, out, codePage);
    const std::string_view wanted = expectedCount == 0 ? untouched : std::string_view(expected);
    if (bufferCount != expectedCount || out.view() != wanted)
        PropertyFailed("replace_all", "to buffer: " + Escaped(text) + " -> " +
                                          Escaped(replacement) + " in " + Escaped(content) +
                                          " gave " + Escaped(out.view()));

    // With each file's own line breaks, in the system's code page: a CR LF in either
    // text stands for the content's first line break.
    if (page % 3 == 0 && Utf16MarkOf(content) == Utf16Mark::None) {
        const std::size_t lf = content.find('\n');
        const bool crlf = lf != std::string_view::npos && lf > 0 && content[lf - 1] == '\r';
        const auto asFile = [crlf](std::string_view t) {
            std::string s;
            for (std::size_t i = 0; i < t.size(); ++i) {
                if (!crlf && t.substr(i, 2) == "\r\n") {
                    s += '\n';
                    ++i;
                } else {
                    s += t[i];
                }
            }
            return s;
        };
        std::size_t fileCount = 0;
        const std::string fileExpected =
            ReferenceReplace(0, content, asFile(text), asFile(replacement), fileCount);
        if (!out.Assign(untouched)) return 0;
        const CriterionResult result =
            ApplyCriterion({CriterionKind::Replace, std::string(text), std::string(replacement)},
                           content, out, LineBreaks::File);
        const bool changed = result == CriterionResult::Changed;
        if (changed != (fileCount != 0) ||
            out.view() != (changed ? std::string_view(fileExpected) : untouched))
            PropertyFailed("replace_all", "with the file's line breaks: " + Escaped(text) +
                                              " -> " + Escaped(replacement) + " in " +
                                              Escaped(content) + " gave " + Escaped(out.view()));
    }

    // The content as little-endian UTF-16 after its mark (an odd last byte dropped), the
    // texts converted from UTF-8: a match starts only at a whole code unit after the mark.
    if (page % 3 == 1) {
        const CCodePage utf8 = CCodePage::Utf8();
        std::string units, replacementUnits;
        if (!ConvertToUtf16(text, false, utf8, units) ||
            !ConvertToUtf16(replacement, false, utf8, replacementUnits))
            return 0;
        const std::string utf16 =
            "\xFF\xFE" + std::string(content.substr(0, content.size() & ~std::size_t{1}));
        if (utf16.size() >= 4 && utf16[2] == '\0' && utf16[3] == '\0') return 0;  // the UTF-32 mark
        std::string unitsExpected = utf16.substr(0, 2);
        std::size_t unitsCount = 0;
        for (std::size_t pos = 2; pos < utf16.size();) {
            if (!units.empty() && utf16.compare(pos, units.size(), units) == 0) {
                unitsExpected += replacementUnits;
                pos += units.size();
                ++unitsCount;
            } else {
                unitsExpected.append(utf16, pos, 2);
                pos += 2;
            }
        }
        if (!out.Assign(untouched)) return 0;
        const CriterionResult result =
            ApplyCriterion({CriterionKind::Replace, std::string(text), std::string(replacement)},
                           utf16, out, LineBreaks::CrLf, utf8);
        const bool changed = result == CriterionResult::Changed;
        if (changed != (unitsCount != 0) ||
            out.view() != (changed ? std::string_view(unitsExpected) : untouched))
            PropertyFailed("replace_all", "in UTF-16: " + Escaped(text) + " -> " +
                                              Escaped(replacement) + " in " + Escaped(utf16) +
                                              " gave " + Escaped(out.view()));
    }
    return 0;
}

}  // namespace qf::fuzz
