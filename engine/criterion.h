#pragma once
// Edit criteria: the five kinds, one criterion, and the texts the command list shows
// and stores for it.

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "match/match_options.h"

namespace qf {

// The code is also the kind combo's entry index, the command list item's data and
// image index, and the stored CurrentDo value.
enum class CriterionKind : unsigned {
    Replace = 0,
    AddToLineStart = 1,
    AddToLineEnd = 2,
    AddToFileStart = 3,
    AddToFileEnd = 4,
};
inline constexpr unsigned kCriterionKindCount = 5;

struct EditCriterion {
    EditCriterion() = default;
    EditCriterion(CriterionKind k, std::string t, std::string r = {}, CMatchOptions o = {})
        : kind(k), text(std::move(t)), replacement(std::move(r)), options(o) {}

    CriterionKind kind = CriterionKind::Replace;
    std::string text;         // Replace: searched for; the others: the text added
    std::string replacement;  // Replace only; may be empty
    CMatchOptions options;    // Replace only; the additions have none
    bool operator==(const EditCriterion&) const = default;
};

// The kind combo's entries, in code order.
inline constexpr std::array<std::string_view, kCriterionKindCount> kKindNames = {
    "Replace", "Add to start of Line", "Add to end of Line", "Add to start of File",
    "Add to end of File"};

inline constexpr std::string_view kMissingReplaceText = "You must have a string to Replace";
inline constexpr std::string_view kMissingAddText = "You must have a string to add";

// What "A&dd" makes of the kind combo's selection and the two edits.
struct CriterionInput {
    enum class Outcome { Add, Reject, Nothing };
    Outcome outcome = Outcome::Nothing;
    std::string error;        // with Reject: the message to show
    EditCriterion criterion;  // with Add
};
// kindIndex is the combo's selection (-1 or any value outside 0..4: no selection).
// Replace takes "this" as the search text and "with" as the replacement, under
// 'options'; a pattern or replacement that cannot be used is rejected with the message
// that says where and why. The other kinds take the text from "with", ignore "this",
// and have no options.
CriterionInput CriterionFromEdits(int kindIndex, const std::string& thisText,
                                  const std::string& withText,
                                  const CMatchOptions& options = {});

// Column 0 of a command list item, e.g. "Replace abc with xyz". A Replace with options
// shows a pattern between slashes and a plain text in quotes, followed by the other
// options: "Replace /colou?r/ with color", "Replace \"foo\" (whole word, any case) with
// bar".
std::string DescribeCriterion(const EditCriterion& criterion);
// The item data of a command list item: the kind code, with a Replace's options in the
// bits from kItemOptionShift up (none for a plain criterion, whose data is its kind
// code alone). The ledgers store criteria the same way.
inline constexpr unsigned kItemOptionShift = 8;
unsigned CriterionItemData(const EditCriterion& criterion);
// The kind code of item data, without its options.
inline unsigned KindCode(unsigned itemData) { return itemData & ((1u << kItemOptionShift) - 1); }
// Item data whose option bits are all known.
bool IsKnownItemData(unsigned itemData);
// Column 1: Replace: text, 0x05, replacement; the others: text alone.
std::string StorageText(const EditCriterion& criterion);
// The criterion of an item from its data (the kind code and options) and storage text.
// A text holding 0x05 is cut there: nothing escapes the separator.
EditCriterion ReadCriterion(unsigned itemData, std::string_view storage);

}  // namespace qf
