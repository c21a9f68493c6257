#pragma once
// Finding and replacing a criterion's text under its options: a plain text in any case
// or as a whole word, or a pattern. Matching takes time linear in the content for every
// pattern (there are no backreferences and no lookaround), so no file can hold it up.
//
// The rules of a pattern:
//   - "^" and "$" match at every line's start and end, whether the line ends in LF or
//     CR LF; "." never matches a line break; "\n" matches LF and CR LF alike (so does
//     a line break typed into the text). "$" does not match once more at the very end
//     of a content that ends in a line break, so "^" meets each line once.
//   - An empty match is replaced once at a position, and never right where the match
//     before it ended.
//   - Without Match case, letters fold in Unicode (one character to one); with Whole
//     word, the characters on both sides of a match must not be word characters
//     (Unicode letters, marks, decimal digits and '_').
//   - Bytes that are not UTF-8 match only "\C"; every byte outside a match is kept.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "match/match_options.h"
#include "platform/byte_buffer.h"
#include "match/replacement_template.h"

namespace re2 {
class FilteredRE2;
class RE2;
}

namespace qf {

// Whether a criterion's text and replacement can be matched and replaced, and if not,
// the message that says where and why.
struct CPatternCheck {
    enum class Status { Ok, InvalidPattern, UnknownGroup, TooLarge };
    Status status = Status::Ok;
    std::string strMessage;
    bool IsOk() const { return status == Status::Ok; }
};

class CMatcher {
public:
    ~CMatcher();
    CMatcher(const CMatcher&) = delete;
    CMatcher& operator=(const CMatcher&) = delete;

    // Compiles 'text' with 'options' (which must not be all plain); null with 'check'
    // telling why when it cannot be.
    static std::unique_ptr<CMatcher> Compile(std::string_view text, std::string_view replacement,
                                             const CMatchOptions& options, CPatternCheck& check);

    // Writes 'content' (UTF-8, possibly holding other bytes) with every match replaced
    // to 'out' and returns the number of matches; 'out' is left as it was when there
    // were none, or when every match would be replaced by its own bytes (then 0), and
    // SIZE_MAX when 'out' cannot grow. With 'lfReplacement', a CR LF in the replacement
    // is written as LF. Safe to call from several threads at once. The output is written
    // as the matches are found, into 'out' (which keeps its memory between files).
    // 'replaced', when given, is told each part of 'content' written over, from the
    // first that changes on, in order: its offset, its length and the length of what
    // took its place.
    using ReplacedPart = std::function<void(std::size_t offset, std::size_t length, std::size_t newLength)>;
    std::size_t ReplaceAll(std::string_view content, bool lfReplacement, CByteBuffer& out,
                           const ReplacedPart* replaced = nullptr) const;

private:
    // How the matches are looked for: by the pattern, or, for a text without line
    // breaks, byte for byte or in any ASCII case (RE2 then only where the content holds
    // a character that folds to an ASCII letter: the Kelvin sign and the long s).
    enum class Finder { Pattern, Bytes, AsciiFold };

    CMatcher() = default;
    // Takes the Bytes or AsciiFold finder for a plain text where it can.
    void ChooseLiteralFinder(std::string_view text, const CMatchOptions& options);

    std::unique_ptr<re2::RE2> m_pRe;
    // The same pattern for the thread that takes a large content's second half: two
    // threads searching with one RE2 wait on each other for its cache at every search.
    std::unique_ptr<re2::RE2> m_pSecondRe;
    // The texts a pattern's match must hold (lower case), and what decides from those a
    // content holds whether it can match at all: a content without them is not searched.
    std::unique_ptr<re2::FilteredRE2> m_pFilter;
    std::vector<std::string> m_atoms;
    // Whether the content may hold a match, by the texts every match holds.
    bool MayMatch(std::string_view subject) const;
    Finder m_finder = Finder::Pattern;
    std::string m_literal;  // the text of a Bytes or AsciiFold finder, lower case for the latter
    bool m_bWholeWord = false;
    bool m_bLineBreaks = false;  // the text can match a line break: match on the LF view
    CReplacementTemplate m_template;
    CReplacementTemplate m_lfTemplate;  // the same with each CR LF as LF
};

// 'text' as a pattern that matches exactly it (every metacharacter escaped), and a
// replacement that writes exactly 'replacement' (every '$' doubled).
std::string QuotePattern(std::string_view text);
std::string QuoteReplacement(std::string_view replacement);

// The check alone, as done when a criterion is added.
CPatternCheck CheckMatch(std::string_view text, std::string_view replacement,
                         const CMatchOptions& options);

// The compiled matcher of a criterion, made once by each thread that asks for the same
// text, replacement and options and kept for its later files; null when it does not
// compile. (One RE2 can match from several threads, but they then take one lock around
// its shared cache at every search, which costs more than compiling once per worker.)
std::shared_ptr<const CMatcher> SharedMatcher(std::string_view text, std::string_view replacement,
                                              const CMatchOptions& options);

}  // namespace qf
