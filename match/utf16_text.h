#pragma once
// UTF-16 text (without its byte-order mark) as UTF-8 and back, exactly: a content that
// would not come back byte for byte is refused rather than changed.

#include <string>
#include <string_view>

namespace qf {

// False for an odd number of bytes or an unpaired surrogate.
bool Utf16ToUtf8(std::string_view units, bool bigEndian, std::string& out);
// False when 'text' is not well-formed UTF-8.
bool Utf8ToUtf16(std::string_view text, bool bigEndian, std::string& out);

}  // namespace qf
