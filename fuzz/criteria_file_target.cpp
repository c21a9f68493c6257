#include <vector>

#include "engine/criteria_file.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_targets.h"

namespace qf::fuzz {
namespace {

std::string Listed(const std::vector<EditCriterion>& criteria) {
    std::string text;
    for (const EditCriterion& c : criteria)
        text += std::to_string(static_cast<unsigned>(c.kind)) + ":" + Escaped(c.text) + "/" +
                Escaped(c.replacement) + " ";
    return text;
}

// Writes 'criteria' and reads them back; aborts unless the same list, byte for byte,
// comes back and writing it again gives the same text.
void CheckRoundTrip(const std::vector<EditCriterion>& criteria, std::string_view source) {
    const std::string text = FormatCriteriaList(criteria);
    const CCriteriaFileRead read = ParseCriteriaList(text);
    if (!read.bOk)
        PropertyFailed("criteria_file", "written list refused: " + read.ErrorText() + " in " +
                                            Escaped(text) + " from " + Escaped(source));
    if (read.criteria != criteria)
        PropertyFailed("criteria_file", Listed(criteria) + "came back as " + Listed(read.criteria) +
                                            "through " + Escaped(text));
    if (FormatCriteriaList(read.criteria) != text)
        PropertyFailed("criteria_file", "writing is not stable for " + Escaped(text));
}

}  // namespace

int FuzzCriteriaFile(const std::uint8_t* data, std::size_t size) {
    CFuzzInput input(data, size);
    const std::string_view source(reinterpret_cast<const char*>(data), size);
    if (input.TakeByte() % 2 == 0) {
        // Any text: a refusal names a line and a reason and keeps nothing; what is read
        // survives writing and reading back.
        const CCriteriaFileRead read = ParseCriteriaList(input.TakeRest());
        if (!read.bOk) {
            if (read.nLine == 0 || read.strReason.empty() || !read.criteria.empty())
                PropertyFailed("criteria_file", "refusal without a line or reason, or with "
                                                "criteria, for " + Escaped(source));
            return 0;
        }
        if (read.criterionLines.size() != read.criteria.size())
            PropertyFailed("criteria_file", "a criterion without its line in " + Escaped(source));
        CheckRoundTrip(read.criteria, source);
        return 0;
    }
    // A list built from the input: any kind, any bytes, texts never empty where the
    // window requires one.
    std::vector<EditCriterion> criteria;
    for (int step = 0; step < 16; ++step) {
        const std::uint8_t op = input.TakeByte();
        if (op == 0 && step > 0) break;
        EditCriterion c;
        c.kind = static_cast<CriterionKind>(op % kCriterionKindCount);
        c.text = input.TakeText(40);
        if (c.text.empty()) c.text = "x";
        if (c.kind == CriterionKind::Replace) c.replacement = input.TakeText(40);
        criteria.push_back(std::move(c));
    }
    CheckRoundTrip(criteria, source);
    return 0;
}

}  // namespace qf::fuzz
