/*
 * Builds edit criteria from the texts a user enters, describes them in words, and converts them to
 * and from a stored pair of an item number and a text. The number holds the kind code with the
 * match options in the bits above it, and the text holds the search text and replacement joined by
 * the list separator. CriterionItemData and StorageText produce that pair and ReadCriterion takes
 * it apart, so a change to one side needs the same change to the other.
 */
#include "engine/criterion.h"

#include <vector>

#include "match/matcher.h"
#include "selection/split_list.h"

namespace qf {
namespace {

constexpr std::array<std::string_view, kCriterionKindCount> kDescriptions = {
    "Replace %s with %s", "Add %s to the start of every line",
    "Add %s to the end of every line", "Add %s to the start of every file",
    "Add %s to the end of every file"};

// Puts the texts in place of the "%s" marks in order; the texts are not scanned.
std::string FillFormat(std::string_view format, std::string_view first, std::string_view second) {
    std::string out;
    const std::string_view texts[] = {first, second};
    int next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        // An addition's format has one mark and so uses only the first text. The bound on 'next'
        // keeps a third mark from reading past the array; it would be copied as plain characters.
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's' && next < 2) {
            out += texts[next++];
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

// The any-case bit is the reverse of bMatchCase, so default options give no bits at all and a
// plain Replace has just its kind code.
constexpr unsigned kRegexBit = 1, kAnyCaseBit = 2, kWholeWordBit = 4;

// "/pattern/" or "\"text\"", then " (whole word, any case)" for the options set.
std::string DescribeSearch(const EditCriterion& criterion) {
    const CMatchOptions& options = criterion.options;
    std::string out = options.bRegex ? "/" + criterion.text + "/" : "\"" + criterion.text + "\"";
    std::string others;
    if (options.bWholeWord) others = "whole word";
    if (!options.bMatchCase) others += others.empty() ? "any case" : ", any case";
    if (!others.empty()) out += " (" + others + ")";
    return out;
}

}  // namespace

unsigned CriterionItemData(const EditCriterion& criterion) {
    const auto code = static_cast<unsigned>(criterion.kind);
    if (criterion.kind != CriterionKind::Replace) return code;
    const CMatchOptions& options = criterion.options;
    const unsigned bits = (options.bRegex ? kRegexBit : 0) | (options.bMatchCase ? 0 : kAnyCaseBit) |
                          (options.bWholeWord ? kWholeWordBit : 0);
    // The shift binds tighter than the OR. A regex Replace in any case has bits 1 + 2 = 3, placed
    // above the kind code.
    return code | bits << kItemOptionShift;
}

// The three bits together make 7, so a larger value has a bit that ReadCriterion would ignore. The
// kind code itself isn't checked here.
bool IsKnownItemData(unsigned itemData) {
    return (itemData >> kItemOptionShift) <= (kRegexBit | kAnyCaseBit | kWholeWordBit);
}

CriterionInput CriterionFromEdits(int kindIndex, const std::string& thisText,
                                  const std::string& withText, const CMatchOptions& options) {
    CriterionInput input;
    // A kind out of range returns the input as it was constructed, with no error text set.
    if (kindIndex < 0 || kindIndex >= static_cast<int>(kCriterionKindCount)) return input;
    const auto kind = static_cast<CriterionKind>(kindIndex);
    if (kind == CriterionKind::Replace) {
        if (thisText.empty()) {
            input.outcome = CriterionInput::Outcome::Reject;
            input.error = kMissingReplaceText;
            return input;
        }
        // Plain texts are matched byte for byte and have nothing to compile, so only a Replace
        // with options goes through CheckMatch. An empty replacement is allowed.
        if (!options.IsPlain()) {
            if (const CPatternCheck check = CheckMatch(thisText, withText, options); !check.IsOk()) {
                input.outcome = CriterionInput::Outcome::Reject;
                input.error = check.strMessage;
                return input;
            }
        }
        input.criterion = {kind, thisText, withText, options};
    } else {
        if (withText.empty()) {
            input.outcome = CriterionInput::Outcome::Reject;
            input.error = kMissingAddText;
            return input;
        }
        // An addition takes its text from the "with" field but keeps it in 'text', with no
        // replacement and default options; thisText is ignored.
        input.criterion = {kind, withText, {}};
    }
    input.outcome = CriterionInput::Outcome::Add;
    return input;
}

std::string DescribeCriterion(const EditCriterion& criterion) {
    const auto code = static_cast<unsigned>(criterion.kind);
    // Guards the table lookups below; an unknown kind is described by an empty string.
    if (code >= kCriterionKindCount) return {};
    if (criterion.kind == CriterionKind::Replace && !criterion.options.IsPlain())
        return FillFormat(kDescriptions[code], DescribeSearch(criterion), criterion.replacement);
    return FillFormat(kDescriptions[code], criterion.text, criterion.replacement);
}

// A Replace of "a" by "b" is stored as "a", the separator, "b". The separator is written even when
// the replacement is empty.
std::string StorageText(const EditCriterion& criterion) {
    if (criterion.kind != CriterionKind::Replace) return criterion.text;
    return criterion.text + kListSeparator + criterion.replacement;
}

// The options come from the item number alone, since the stored text has no trace of them.
EditCriterion ReadCriterion(unsigned itemData, std::string_view storage) {
    EditCriterion criterion;
    criterion.kind = static_cast<CriterionKind>(KindCode(itemData));
    if (criterion.kind == CriterionKind::Replace) {
        const unsigned bits = itemData >> kItemOptionShift;
        criterion.options.bRegex = (bits & kRegexBit) != 0;
        criterion.options.bMatchCase = (bits & kAnyCaseBit) == 0;
        criterion.options.bWholeWord = (bits & kWholeWordBit) != 0;
        std::vector<std::string> items;
        SplitList(kListSeparator, storage, items);
        // Items that are missing leave their texts empty rather than failing, and items after the
        // second are ignored.
        if (!items.empty()) criterion.text = items[0];
        if (items.size() > 1) criterion.replacement = items[1];
    } else {
        // Without a separator find gives npos, and substr then takes the whole text.
        criterion.text = std::string(storage.substr(0, storage.find(kListSeparator)));
    }
    return criterion;
}

}  // namespace qf
