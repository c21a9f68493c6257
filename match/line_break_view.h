#pragma once
// A content seen with every CR LF as a lone LF, so that a pattern's "\n", "^" and "$"
// treat both line breaks alike; positions found in the view map back to the content.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_buffer.h"

namespace qf {

class CLineBreakView {
public:
    // Builds the view of 'content' when it holds a CR LF; otherwise the view is the
    // content itself and nothing is copied. 'content' must outlive the view. False
    // when the copy cannot be had.
    bool Reset(std::string_view content);

    std::string_view Text() const { return m_text; }

    // The content position of a view position. An LF that stood in a CR LF maps to
    // its CR, so a match that starts or ends at that line break takes or leaves the
    // whole CR LF.
    std::size_t ContentPos(std::size_t viewPos) const;

private:
    std::string_view m_text;
    CByteBuffer m_copy;  // kept between contents, so its pages are touched once
    std::vector<std::size_t> m_lineFeeds;  // view positions of the LFs that lost a CR
};

}  // namespace qf
