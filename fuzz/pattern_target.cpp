#include <string>

#include "engine/content_edits.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_targets.h"
#include "match/matcher.h"

namespace qf::fuzz {
namespace {

bool IsUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = WellFormedUtf8Length(text, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

// What a criterion leaves: the new content when it changed, else the content itself.
std::string Result(const EditCriterion& criterion, std::string_view content, LineBreaks lineBreaks,
                   CriterionResult& result) {
    CByteBuffer out;
    result = ApplyCriterion(criterion, content, out, lineBreaks);
    return result == CriterionResult::Changed ? std::string(out.view()) : std::string(content);
}

}  // namespace

int FuzzPattern(const std::uint8_t* data, std::size_t size) {
    CFuzzInput input(data, size);
    const std::uint8_t choice = input.TakeByte();
    const std::string_view text = input.TakeText(16);
    const std::string_view replacement = input.TakeText(12);
    const std::string_view content = input.TakeRest();
    const CMatchOptions options{(choice & 1) != 0, (choice & 2) == 0, (choice & 4) != 0};
    const LineBreaks lineBreaks = (choice & 8) ? LineBreaks::File : LineBreaks::CrLf;

    // Any pattern and options over any bytes: a criterion that passes the check runs,
    // and one that does not is refused, never applied.
    if (!options.IsPlain()) {
        const bool usable = CheckMatch(text, replacement, options).IsOk();
        CriterionResult result;
        const std::string after =
            Result({CriterionKind::Replace, std::string(text), std::string(replacement), options},
                   content, lineBreaks, result);
        if (usable == (result == CriterionResult::BadCriterion))
            PropertyFailed("pattern", "check and run disagree on " + Escaped(text) + " -> " +
                                          Escaped(replacement));
    }

    // A plain text as an escaped pattern gives the plain Replace's bytes, where the
    // rules agree: a non-empty UTF-8 text without line breaks, outside UTF-16 text.
    if (text.empty() || !IsUtf8(text) || text.find_first_of("\r\n") != std::string_view::npos ||
        Utf16MarkOf(content) != Utf16Mark::None)
        return 0;
    // A text in any case or as a whole word, found without the pattern engine, gives
    // the bytes that the pattern engine gives for it.
    if (!options.bRegex && !options.IsPlain()) {
        CriterionResult textResult, patternResult;
        const std::string found =
            Result({CriterionKind::Replace, std::string(text), std::string(replacement), options},
                   content, lineBreaks, textResult);
        const std::string matched =
            Result({CriterionKind::Replace, QuotePattern(text), QuoteReplacement(replacement),
                    CMatchOptions{true, options.bMatchCase, options.bWholeWord}},
                   content, lineBreaks, patternResult);
        if (found != matched)
            PropertyFailed("pattern", "text " + Escaped(text) + " -> " + Escaped(replacement) +
                                          " in " + Escaped(content) + " gave " + Escaped(found) +
                                          ", the pattern " + Escaped(matched));
    }
    CriterionResult plainResult, patternResult;
    const std::string plain =
        Result({CriterionKind::Replace, std::string(text), std::string(replacement)}, content,
               lineBreaks, plainResult);
    const std::string pattern =
        Result({CriterionKind::Replace, QuotePattern(text), QuoteReplacement(replacement),
                CMatchOptions{true, true, false}},
               content, lineBreaks, patternResult);
    if (plain != pattern)
        PropertyFailed("pattern", "escaped " + Escaped(text) + " -> " + Escaped(replacement) +
                                      " in " + Escaped(content) + " gave " + Escaped(pattern) +
                                      ", the plain Replace " + Escaped(plain));
    return 0;
}

}  // namespace qf::fuzz
