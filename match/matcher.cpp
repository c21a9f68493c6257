#include "match/matcher.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

#include <re2/filtered_re2.h>
#include <re2/re2.h>

#include "match/ascii_fold_search.h"
#include "match/line_break_view.h"
#include "match/utf8_chars.h"
#include "platform/ascii_case.h"
#include "platform/byte_search.h"
#include "platform/thread_scratch.h"

namespace qf {
namespace {

// A content from this size on is searched by two threads, a half each.
constexpr std::size_t kSplitFrom = std::size_t{8} << 20;

// Multi-line anchors, put before the user's pattern.
constexpr std::string_view kPatternPrefix = "(?m)";

// 'text' with every CR LF as LF.
std::string WithLineFeeds(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

// The 1-based character number of byte offset 'offset' in 'text'.
std::size_t CharacterNumber(std::string_view text, std::size_t offset) {
    std::size_t number = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); i += CharLengthAt(text, i)) ++number;
    return number;
}

// True when 'pos' falls inside a well-formed character of more than one byte.
bool InsideCharacter(std::string_view text, std::size_t pos) {
    if (pos == 0 || pos >= text.size() || (static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80)
        return false;
    for (std::size_t back = 1; back <= 3 && back <= pos; ++back)
        if (CharLengthAt(text, pos - back) > back) return true;
    return false;
}

bool IsAscii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Whether a lower-case ASCII text holds a letter that a character beyond ASCII folds to:
// the Kelvin sign to k, the long s to s.
bool HasLetterFoldedFromBeyondAscii(std::string_view lower) {
    return lower.find_first_of("ks") != std::string_view::npos;
}

// Whether 'text' holds the Kelvin sign or the long s.
bool HoldsCharFoldingToAscii(std::string_view text) {
    return text.find("\xE2\x84\xAA") != std::string_view::npos ||
           text.find("\xC5\xBF") != std::string_view::npos;
}

// The texts that every match of 'pattern' holds (lower case), and the filter that
// tells from those a content holds whether it can match; no filter for a pattern that
// requires no text.
void KeepRequiredTexts(const std::string& pattern, const re2::RE2::Options& options,
                       std::unique_ptr<re2::FilteredRE2>& kept, std::vector<std::string>& atoms) {
    auto filter = std::make_unique<re2::FilteredRE2>(1);
    int id = 0;
    if (filter->Add(re2::StringPiece(pattern.data(), pattern.size()), options, &id) !=
        re2::RE2::NoError)
        return;
    filter->Compile(&atoms);
    std::vector<int> potential;
    filter->AllPotentials({}, &potential);
    if (!potential.empty()) {  // any content may match
        atoms.clear();
        return;
    }
    kept = std::move(filter);
}

}  // namespace

CMatcher::~CMatcher() = default;

bool CMatcher::MayMatch(std::string_view subject) const {
    if (!m_pFilter) return true;
    // The content is looked at for those characters only when some text needs it.
    const bool foldsBeyondAscii =
        std::any_of(m_atoms.begin(), m_atoms.end(), HasLetterFoldedFromBeyondAscii) &&
        HoldsCharFoldingToAscii(subject);
    std::vector<int> held;
    for (std::size_t i = 0; i < m_atoms.size(); ++i) {
        const std::string& atom = m_atoms[i];
        // A text that is not ASCII, or that a character beyond ASCII can stand for in
        // any case, is taken as held: only an ASCII text is looked for.
        if (atom.empty() || !IsAscii(atom) ||
            (foldsBeyondAscii && HasLetterFoldedFromBeyondAscii(atom)) ||
            FindIgnoringAsciiCase(subject, atom, 0) != std::string_view::npos)
            held.push_back(static_cast<int>(i));
    }
    std::vector<int> potential;
    m_pFilter->AllPotentials(held, &potential);
    return !potential.empty();
}

void CMatcher::ChooseLiteralFinder(std::string_view text, const CMatchOptions& options) {
    if (text.empty() || text.find_first_of("\r\n") != std::string_view::npos) return;
    if (options.bMatchCase) {
        m_finder = Finder::Bytes;
        m_literal = text;
        return;
    }
    if (!IsAscii(text)) return;
    m_finder = Finder::AsciiFold;
    for (const char c : text) m_literal += AsciiLower(c);
}

std::unique_ptr<CMatcher> CMatcher::Compile(std::string_view text, std::string_view replacement,
                                            const CMatchOptions& options, CPatternCheck& check) {
    check = {};
    std::unique_ptr<CMatcher> matcher(new CMatcher);
    matcher->m_bWholeWord = options.bWholeWord;
    const std::string source = WithLineFeeds(text);
    std::string pattern;
    if (options.bRegex) {
        pattern = std::string(kPatternPrefix) + source;
        matcher->m_bLineBreaks = true;
    } else {
        pattern = QuotePattern(source);
        matcher->m_bLineBreaks = source.find('\n') != std::string::npos;
    }
    re2::RE2::Options reOptions;
    reOptions.set_log_errors(false);
    reOptions.set_case_sensitive(options.bMatchCase);
    matcher->m_pRe = std::make_unique<re2::RE2>(pattern, reOptions);
    const re2::RE2& re = *matcher->m_pRe;
    if (!re.ok()) {
        if (re.error_code() == re2::RE2::ErrorPatternTooLarge) {
            check.status = CPatternCheck::Status::TooLarge;
            check.strMessage = "The pattern is too large to be matched within the memory it may use: " +
                               re.error();
            return nullptr;
        }
        check.status = CPatternCheck::Status::InvalidPattern;
        if (!options.bRegex) {
            check.strMessage = "The text cannot be searched for: " + re.error();
            return nullptr;
        }
        // RE2 names the fragment at fault; its place in the pattern as the user wrote it.
        std::size_t at = re.error_arg().empty() ? std::string::npos : pattern.find(re.error_arg());
        at = at == std::string::npos || at < kPatternPrefix.size() ? 0 : at - kPatternPrefix.size();
        // The fragment as the user wrote it, without the anchors' prefix.
        std::string reason = re.error();
        if (re.error_arg().starts_with(kPatternPrefix))
            if (const std::size_t arg = reason.rfind(re.error_arg()); arg != std::string::npos)
                reason.erase(arg, kPatternPrefix.size());
        check.strMessage = "The pattern is not valid at character " +
                           std::to_string(CharacterNumber(source, at)) + ": " + reason;
        return nullptr;
    }
    matcher->m_pSecondRe = std::make_unique<re2::RE2>(pattern, reOptions);
    if (!options.bRegex) {
        matcher->m_template.SetLiteral(replacement);
        matcher->m_lfTemplate.SetLiteral(WithLineFeeds(replacement));
        matcher->ChooseLiteralFinder(source, options);
        return matcher;
    }
    KeepRequiredTexts(pattern, reOptions, matcher->m_pFilter, matcher->m_atoms);
    std::size_t position = 0;
    std::string reason;
    if (!matcher->m_template.Parse(replacement, re.NumberOfCapturingGroups(),
                                   re.NamedCapturingGroups(), position, reason)) {
        check.status = CPatternCheck::Status::UnknownGroup;
        check.strMessage = "The replacement is not valid at character " +
                           std::to_string(CharacterNumber(replacement, position)) + ": " + reason;
        return nullptr;
    }
    matcher->m_lfTemplate.Parse(WithLineFeeds(replacement), re.NumberOfCapturingGroups(),
                                re.NamedCapturingGroups(), position, reason);
    return matcher;
}

std::size_t CMatcher::ReplaceAll(std::string_view content, bool lfReplacement,
                                 CByteBuffer& out, const ReplacedPart* replaced) const {
    // All of a worker's buffers stay with it between contents.
    QF_THREAD_SCRATCH CLineBreakView view;
    QF_THREAD_SCRATCH std::vector<re2::StringPiece> groups;
    QF_THREAD_SCRATCH CByteBuffer expansion;  // one match's replacement
    Finder finder = m_finder;
    if (finder == Finder::AsciiFold && HasLetterFoldedFromBeyondAscii(m_literal) &&
        HoldsCharFoldingToAscii(content))
        finder = Finder::Pattern;
    const bool lineView = finder == Finder::Pattern && m_bLineBreaks;
    std::string_view subject = content;
    if (lineView) {
        if (!view.Reset(content)) return SIZE_MAX;
        subject = view.Text();
    }
    const auto contentPos = [&](std::size_t viewPos) {
        return lineView ? view.ContentPos(viewPos) : viewPos;
    };
    if (finder == Finder::Pattern && !MayMatch(subject)) return 0;
    const CReplacementTemplate& replacement = lfReplacement ? m_lfTemplate : m_template;
    const int groupCount = replacement.HighestGroup() + 1;
    groups.assign(static_cast<std::size_t>(groupCount), {});

    // Finds the matches one after another, each where the one before it ended, and
    // leaves out those the rules refuse.
    struct CScan {
        const CMatcher& matcher;
        const re2::RE2& re;
        Finder finder;
        std::string_view subject;
        re2::StringPiece* groups;
        int groupCount;
        std::size_t lastEnd = std::string::npos;  // where the last match ended

        // The next match at or after 'pos' that counts: its bounds in groups[0], and
        // the groups the replacement names.
        bool Next(std::size_t pos) {
            // A content ending in a line break has no line after it to match at its end.
            const bool endIsLineStart = !subject.empty() && subject.back() == '\n';
            while (pos <= subject.size() && Find(pos)) {
                const std::size_t start = static_cast<std::size_t>(groups[0].data() - subject.data());
                const std::size_t end = start + groups[0].size();
                const bool refused =
                    (start == end &&
                     (start == lastEnd || (start == subject.size() && endIsLineStart))) ||
                    InsideCharacter(subject, start) || InsideCharacter(subject, end) ||
                    (matcher.m_bWholeWord &&
                     (IsWordCharBefore(subject, start) || IsWordCharAt(subject, end)));
                if (!refused) {
                    lastEnd = end;
                    return true;
                }
                if (start >= subject.size()) break;
                pos = start + CharLengthAt(subject, start);
            }
            return false;
        }
        bool Find(std::size_t pos) {
            if (finder == Finder::Pattern)
                return re.Match(re2::StringPiece(subject.data(), subject.size()), pos,
                                subject.size(), re2::RE2::UNANCHORED, groups, groupCount);
            const std::size_t at = finder == Finder::Bytes
                                       ? FindBytes(subject, matcher.m_literal, pos)
                                       : FindIgnoringAsciiCase(subject, matcher.m_literal, pos);
            if (at == std::string_view::npos) return false;
            groups[0] = re2::StringPiece(subject.data() + at, matcher.m_literal.size());
            return true;
        }
        std::size_t Start() const { return static_cast<std::size_t>(groups[0].data() - subject.data()); }
        std::size_t End() const { return Start() + groups[0].size(); }
    };
    // The matches of a large content's second half, found by a helper thread while
    // this one takes the first half. They are taken over from the first match that both
    // make: from a match's end on, both scans go alike.
    struct CSecondHalf {
        std::size_t from = SIZE_MAX;  // where the helper began; SIZE_MAX: no helper
        std::vector<std::uint32_t> starts, lengths;  // the matches, 'starts' from 'from'
        std::thread helper;
        bool found = false;  // the helper went to the end

        ~CSecondHalf() { Join(); }
        void Start(const CScan& like) {
            const std::size_t size = like.subject.size();
            if (size < kSplitFrom || size - size / 2 > UINT32_MAX) return;
            from = size / 2;
            try {
                helper = std::thread([this, like] {
                    try {
                        re2::StringPiece bounds;
                        CScan own{like.matcher, *like.matcher.m_pSecondRe, like.finder,
                                  like.subject, &bounds, 1};
                        for (std::size_t pos = from; own.Next(pos); pos = own.End()) {
                            starts.push_back(static_cast<std::uint32_t>(own.Start() - from));
                            lengths.push_back(static_cast<std::uint32_t>(own.End() - own.Start()));
                        }
                        found = true;
                    } catch (...) {  // out of memory: the caller's scan goes on alone
                    }
                });
            } catch (...) {  // no thread to be had
                from = SIZE_MAX;
            }
        }
        void Join() {
            if (helper.joinable()) helper.join();
        }
        // The index after the helper's match [start, end), waiting for the helper first;
        // SIZE_MAX when it found no such match.
        std::size_t After(std::size_t start, std::size_t end) {
            if (start < from) return SIZE_MAX;
            Join();
            if (!found) {
                from = SIZE_MAX;
                return SIZE_MAX;
            }
            const auto at = std::lower_bound(starts.begin(), starts.end(),
                                             static_cast<std::uint32_t>(start - from));
            const std::size_t k = static_cast<std::size_t>(at - starts.begin());
            if (at == starts.end() || *at != start - from || lengths[k] != end - start)
                return SIZE_MAX;
            return k + 1;
        }
        std::size_t Count() const { return starts.size(); }
        std::size_t Start(std::size_t k) const { return from + starts[k]; }
        std::size_t End(std::size_t k) const { return Start(k) + lengths[k]; }
    };
    const auto groupBytes = [&](int group) -> std::string_view {
        const re2::StringPiece& piece = groups[static_cast<std::size_t>(group)];
        if (piece.data() == nullptr) return {};
        const std::size_t s = static_cast<std::size_t>(piece.data() - subject.data());
        const std::size_t a = contentPos(s);
        return content.substr(a, contentPos(s + piece.size()) - a);
    };

    bool changes = false;  // some match is replaced by other bytes than its own
    std::size_t count = 0;
    std::size_t copied = 0;  // content bytes before it are in 'out'
    // Writes the match in groups[0] with its replacement; false when 'out' cannot grow.
    // 'out' is written from the first match that changes something on, so that it stays
    // untouched when none does; the matches before it kept their own bytes.
    const auto put = [&](std::size_t start, std::size_t end) {
        const std::size_t from = contentPos(start), to = contentPos(end);
        expansion.Clear();
        if (!replacement.Expand(groupBytes, expansion)) return false;
        ++count;
        // A match replaced by its own bytes changes nothing: its bytes only move.
        const bool same = expansion.view() == content.substr(from, to - from);
        if (!changes) {
            if (same) return true;
            changes = true;
            out.Clear();
            if (!out.Reserve(content.size() + content.size() / 16 + 64)) return false;
        }
        if (!out.Append(content.substr(copied, from - copied)) || !out.Append(expansion.view()))
            return false;
        if (replaced && !same) (*replaced)(from, to - from, expansion.size());
        copied = to;
        return true;
    };

    CScan scan{*this, *m_pRe, finder, subject, groups.data(), groupCount};
    // Only the pattern engine is slow enough per byte to be worth a second thread.
    CSecondHalf second;
    if (finder == Finder::Pattern) second.Start(scan);
    std::size_t pos = 0;
    while (scan.Next(pos)) {
        const std::size_t start = scan.Start(), end = scan.End();
        if (!put(start, end)) return SIZE_MAX;
        pos = end;
        const std::size_t next = second.After(start, end);
        if (next == SIZE_MAX) continue;
        for (std::size_t k = next; k < second.Count(); ++k) {
            const std::size_t s = second.Start(k), e = second.End(k);
            if (groupCount == 1)
                groups[0] = re2::StringPiece(subject.data() + s, e - s);
            else if (!m_pRe->Match(re2::StringPiece(subject.data(), subject.size()), s, e,
                                   re2::RE2::ANCHOR_BOTH, groups.data(), groupCount))
                return SIZE_MAX;  // cannot be: the same pattern matched these bytes
            if (!put(s, e)) return SIZE_MAX;
        }
        break;
    }
    if (!changes) return 0;
    if (!out.Append(content.substr(copied))) return SIZE_MAX;
    return count;
}

std::string QuotePattern(std::string_view text) {
    return re2::RE2::QuoteMeta(re2::StringPiece(text.data(), text.size()));
}

std::string QuoteReplacement(std::string_view replacement) {
    std::string out;
    for (const char c : replacement) {
        if (c == '$') out += '$';
        out += c;
    }
    return out;
}

CPatternCheck CheckMatch(std::string_view text, std::string_view replacement,
                         const CMatchOptions& options) {
    CPatternCheck check;
    CMatcher::Compile(text, replacement, options, check);
    return check;
}

std::shared_ptr<const CMatcher> SharedMatcher(std::string_view text, std::string_view replacement,
                                              const CMatchOptions& options) {
    using Key = std::tuple<std::thread::id, std::string, std::string, bool, bool, bool>;
    // Each worker compiles a criterion once and keeps it for every file of the run: RE2
    // may match from several threads at once, but then they share its cache of automaton
    // states under one lock, which every search takes. The kept ones are the process's,
    // by thread, not thread_local: the Windows C++ runtime can end a thread's own
    // objects after it has let their storage go.
    struct CKept {
        std::mutex lock;
        std::map<Key, std::shared_ptr<const CMatcher>> matchers;
    };
    static CKept* const kept = new CKept;  // never destroyed: workers may outlive main
    constexpr std::size_t kMostKept = 64;
    Key key{std::this_thread::get_id(), std::string(text), std::string(replacement),
            options.bRegex, options.bMatchCase, options.bWholeWord};
    {
        const std::lock_guard<std::mutex> hold(kept->lock);
        if (const auto found = kept->matchers.find(key); found != kept->matchers.end())
            return found->second;
    }
    CPatternCheck check;
    std::shared_ptr<const CMatcher> matcher = CMatcher::Compile(text, replacement, options, check);
    const std::lock_guard<std::mutex> hold(kept->lock);
    if (kept->matchers.size() >= kMostKept) kept->matchers.clear();
    kept->matchers.emplace(std::move(key), matcher);
    return matcher;
}

}  // namespace qf
