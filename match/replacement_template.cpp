/*
 * Turns a replacement string into an ordered list of parts, each either literal bytes or a group
 * number, which can then be expanded again and again without reading the string anew. Parse and
 * SetLiteral both empty and refill the same list and highest group, so the last one called decides
 * what Expand writes. Expand walks the list in order and asks a callback for the bytes of each
 * group, so it needs no knowledge of how the groups were matched.
 */
#include "match/replacement_template.h"

namespace qf {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameChar(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

}  // namespace

// On a refusal the parts read before the bad reference stay in the list, so the template must be
// filled again before it is expanded. On success 'position' and 'reason' are left untouched.
bool CReplacementTemplate::Parse(std::string_view replacement, int groupCount,
                                 const std::map<std::string, int>& names,
                                 std::size_t& position, std::string& reason) {
    m_parts.clear();
    m_nHighestGroup = 0;
    std::string literal;
    // Text gathered so far has to go in ahead of the group to keep the order: "a$1b" becomes "a",
    // group 1, "b".
    const auto addGroup = [&](int group) {
        if (!literal.empty()) m_parts.push_back({std::move(literal), -1});
        // A moved-from string has unspecified content, so it is emptied before more text is
        // gathered.
        literal.clear();
        m_parts.push_back({{}, group});
        if (group > m_nHighestGroup) m_nHighestGroup = group;
    };
    for (std::size_t i = 0; i < replacement.size(); ++i) {
        const char c = replacement[i];
        if (c != '$' || i + 1 == replacement.size()) {
            literal += c;
            continue;
        }
        const char next = replacement[i + 1];
        if (next == '$') {
            literal += '$';
            ++i;
            continue;
        }
        std::string_view reference;  // the text of the reference, for a refusal
        std::string_view name;
        std::size_t end = i + 1;
        if (IsDigit(next)) {
            while (end < replacement.size() && IsDigit(replacement[end])) ++end;
            // Digits are taken greedily: with three groups, "$12" is refused as group 12 and not
            // read as group 1 followed by "2".
            name = replacement.substr(i + 1, end - i - 1);
            reference = replacement.substr(i, end - i);
        } else if (next == '{') {
            std::size_t close = i + 2;
            while (close < replacement.size() && IsNameChar(replacement[close])) ++close;
            if (close == i + 2 || close == replacement.size() || replacement[close] != '}') {
                literal += c;  // not a reference: the '$' stands for itself
                continue;
            }
            name = replacement.substr(i + 2, close - i - 2);
            reference = replacement.substr(i, close + 1 - i);
            end = close + 1;
        } else {
            literal += c;
            continue;
        }
        int group = -1;
        if (IsDigit(name[0])) {
            bool allDigits = true;
            for (const char d : name) allDigits = allDigits && IsDigit(d);
            // Four digits at most keep std::stoi within range. A longer number, even "00001",
            // leaves the group at -1 and is refused, as is a mixed name such as "${1a}".
            if (allDigits && name.size() <= 4) group = std::stoi(std::string(name));
        } else if (const auto found = names.find(std::string(name)); found != names.end()) {
            group = found->second;
        }
        if (group < 0 || group > groupCount) {
            position = i;
            reason = "the pattern has no group " + std::string(reference);
            return false;
        }
        addGroup(group);
        // The loop's own ++i then lands on the first byte after the reference.
        i = end - 1;
    }
    if (!literal.empty()) m_parts.push_back({std::move(literal), -1});
    return true;
}

void CReplacementTemplate::SetLiteral(std::string_view replacement) {
    m_parts.clear();
    m_nHighestGroup = 0;
    if (!replacement.empty()) m_parts.push_back({std::string(replacement), -1});
}

bool CReplacementTemplate::Expand(const std::function<std::string_view(int)>& group,
                                  CByteBuffer& out) const {
    // When an append fails, the parts already added stay in 'out'.
    for (const CPart& part : m_parts)
        if (!out.Append(part.group < 0 ? std::string_view(part.literal) : group(part.group)))
            return false;
    return true;
}

}  // namespace qf
