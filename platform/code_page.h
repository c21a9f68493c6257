#pragma once
// Character boundaries of the system code page, the character set of the locale.
//
// Texts are byte strings. In UTF-8 and single-byte sets a search may start at any
// byte that is not inside a multi-byte character; in the double-byte sets
// (Shift_JIS, GBK, Big5, the Korean set) a lead byte and its trail byte form one
// character, and a match must never start on the trail byte.

#include <cstddef>
#include <string_view>

namespace qf {

class CCodePage {
public:
    enum class Kind { SingleByte, Utf8, DoubleByte };

    static CCodePage SingleByte();
    static CCodePage Utf8();
    // A double-byte set whose lead bytes are [first1, last1] and [first2, last2].
    static CCodePage DoubleByte(unsigned char first1, unsigned char last1,
                                unsigned char first2, unsigned char last2);
    // The set named by a locale's codeset ("UTF-8", "SHIFT_JIS", "GBK", "BIG5", ...).
    static CCodePage FromCodesetName(std::string_view codeset);

    Kind kind() const { return m_kind; }
    bool IsDoubleByte() const { return m_kind == Kind::DoubleByte; }
    bool IsLeadByte(unsigned char byte) const { return m_lead[byte]; }

    // Length in bytes of the character that starts at text[pos] (1 at the end of a
    // truncated or malformed sequence, so every scan makes progress).
    std::size_t CharLength(std::string_view text, std::size_t pos) const;

    // The first character boundary at or after pos, when the scan of boundaries
    // starts at 'from', itself a boundary at or before pos.
    std::size_t BoundaryAtOrAfter(std::string_view text, std::size_t from,
                                  std::size_t pos) const;

private:
    explicit CCodePage(Kind kind);
    Kind m_kind;
    bool m_lead[256] = {};
};

// The length of the well-formed UTF-8 character of two to four bytes that starts at
// text[pos] (no overlong form, no surrogate, nothing past U+10FFFF); 0 when the bytes
// there are ASCII or not such a character.
std::size_t WellFormedUtf8Length(std::string_view text, std::size_t pos);

// The code page of the process's locale (LC_CTYPE as set from the environment),
// determined once.
const CCodePage& SystemCodePage();

}  // namespace qf
