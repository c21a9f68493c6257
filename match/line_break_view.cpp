#include "match/line_break_view.h"

#include <algorithm>
#include <cstring>

namespace qf {

void CLineBreakView::Reset(std::string_view content) {
    m_lineFeeds.clear();
    m_text = content;
    std::size_t crlf = content.find("\r\n");
    if (crlf == std::string_view::npos) return;
    m_copy.clear();
    m_copy.reserve(content.size());
    std::size_t from = 0;
    while (crlf != std::string_view::npos) {
        m_copy.append(content.substr(from, crlf - from));
        m_lineFeeds.push_back(m_copy.size());
        m_copy += '\n';
        from = crlf + 2;
        crlf = content.find("\r\n", from);
    }
    m_copy.append(content.substr(from));
    m_text = m_copy;
}

std::size_t CLineBreakView::ContentPos(std::size_t viewPos) const {
    const auto before = std::lower_bound(m_lineFeeds.begin(), m_lineFeeds.end(), viewPos);
    return viewPos + static_cast<std::size_t>(before - m_lineFeeds.begin());
}

}  // namespace qf
