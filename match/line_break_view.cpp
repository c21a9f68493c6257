/*
 * Each CR LF is squeezed to an LF in a copy while its view position is recorded, in ascending
 * order, so that mapping back is a binary search.
 */
#include "match/line_break_view.h"

#include <algorithm>
#include <cstring>

namespace qf {

bool CLineBreakView::Reset(std::string_view content) {
    m_lineFeeds.clear();
    m_text = content;
    std::size_t crlf = content.find("\r\n");
    if (crlf == std::string_view::npos) return true;
    // The view is never longer than the content, so the writes below need no bounds checks.
    if (!m_copy.Resize(content.size())) return false;
    char* w = m_copy.data();
    std::size_t from = 0;
    while (crlf != std::string_view::npos) {
        std::memcpy(w, content.data() + from, crlf - from);
        w += crlf - from;
        m_lineFeeds.push_back(static_cast<std::size_t>(w - m_copy.data()));
        *w++ = '\n';
        from = crlf + 2;
        crlf = content.find("\r\n", from);
    }
    std::memcpy(w, content.data() + from, content.size() - from);
    w += content.size() - from;
    m_copy.Resize(static_cast<std::size_t>(w - m_copy.data()));
    m_text = m_copy.view();
    return true;
}

std::size_t CLineBreakView::ContentPos(std::size_t viewPos) const {
    // An LF at viewPos itself is not counted: for "a\r\nb", m_lineFeeds is {1}, so 1 stays 1 (the
    // CR) and 2 becomes 3 (the b).
    const auto before = std::lower_bound(m_lineFeeds.begin(), m_lineFeeds.end(), viewPos);
    return viewPos + static_cast<std::size_t>(before - m_lineFeeds.begin());
}

}  // namespace qf
