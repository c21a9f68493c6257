#include "engine/fresh_content.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "engine/content_hash.h"

namespace qf {

CFreshContent::CFreshContent(std::string_view whole) : m_whole(whole), m_nSize(whole.size()) {}

CFreshContent::CFreshContent(std::string_view former, std::string replacement, std::uint64_t size)
    : m_former(former), m_replacement(std::move(replacement)), m_nSize(size), m_bBuilt(false) {}

void CFreshContent::SetParts(std::span<const CChangeRange> ranges,
                             std::span<const std::uint64_t> newLengths) {
    if (m_bBuilt) return;
    // Each part holds the replacement a whole number of times, and the parts and the
    // bytes between them make up the new size exactly: else nothing could be copied.
    if (ranges.size() != newLengths.size()) throw std::logic_error("replaced parts without their lengths");
    m_newAt.resize(ranges.size());
    std::uint64_t next = 0;  // the former offset after the last part
    std::uint64_t at = 0;    // and its place in the new content
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        const std::uint64_t length = newLengths[i];
        if (ranges[i].offset < next || ranges[i].offset + ranges[i].length > m_former.size() ||
            (m_replacement.empty() ? length != 0 : length % m_replacement.size() != 0))
            throw std::logic_error("replaced parts that do not describe the new content");
        at += ranges[i].offset - next;
        m_newAt[i] = at;
        at += length;
        next = ranges[i].offset + ranges[i].length;
    }
    if (at + (m_former.size() - next) != m_nSize)
        throw std::logic_error("replaced parts that do not describe the new content");
    m_ranges = ranges;
    m_newLengths = newLengths;
}

template <typename Fn>
void CFreshContent::ForEachPiece(std::uint64_t begin, std::uint64_t end, Fn piece) const {
    // The first part that ends after 'begin' (or begins there, when it is empty).
    std::size_t i = static_cast<std::size_t>(std::upper_bound(m_newAt.begin(), m_newAt.end(), begin) - m_newAt.begin());
    if (i > 0 && begin < m_newAt[i - 1] + m_newLengths[i - 1]) --i;
    const std::size_t parts = m_ranges.size();
    for (std::uint64_t at = begin; at < end;) {
        if (i < parts && at >= m_newAt[i]) {
            // Inside a part: the replacement, over and over.
            const std::uint64_t stop = std::min(end, m_newAt[i] + m_newLengths[i]);
            for (std::uint64_t within = at - m_newAt[i]; at < stop;) {
                const std::size_t from = static_cast<std::size_t>(within % m_replacement.size());
                const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(m_replacement.size() - from, stop - at));
                piece(std::string_view(m_replacement).substr(from, n));
                at += n;
                within += n;
            }
            ++i;
            continue;
        }
        // Between parts: former bytes, moved by what the parts before them changed.
        const std::uint64_t formerAt = i < parts ? m_ranges[i].offset - (m_newAt[i] - at)
                                                 : m_former.size() - (m_nSize - at);
        const std::uint64_t stop = i < parts ? std::min(end, m_newAt[i]) : end;
        piece(m_former.substr(static_cast<std::size_t>(formerAt), static_cast<std::size_t>(stop - at)));
        at = stop;
    }
}

void CFreshContent::Copy(std::uint64_t begin, std::uint64_t end, char* out) const {
    if (m_bBuilt) {
        std::memcpy(out, m_whole.data() + begin, end - begin);
        return;
    }
    ForEachPiece(begin, end, [&out](std::string_view bytes) {
        std::memcpy(out, bytes.data(), bytes.size());
        out += bytes.size();
    });
}

std::uint64_t CFreshContent::Hash() const {
    if (m_bBuilt) return ContentHash(m_whole);
    CContentHasher hasher;
    ForEachPiece(0, m_nSize, [&hasher](std::string_view bytes) { hasher.Add(bytes); });
    return hasher.Finish();
}

}  // namespace qf
