#pragma once
// Character boundaries of the system code page, the character set of the locale.
//
// Texts are byte strings. In UTF-8 and single-byte sets a search may start at any
// byte that is not inside a multi-byte character; in the double-byte sets
// (Shift_JIS, GBK, Big5, the Korean set) a lead byte and its trail byte form one
// character, and a match must never start on the trail byte.

#include <cstddef>
#include <string>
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
    // The character set's name as the system's converter knows it: the locale's name
    // for a set made from one, "ISO-8859-1" for SingleByte, "UTF-8" for Utf8, and ""
    // (no conversion) for a double-byte set made from its lead bytes alone.
    const std::string& Codeset() const { return m_strCodeset; }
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
    std::string m_strCodeset;
};

// The length of the well-formed UTF-8 character of two to four bytes that starts at
// text[pos] (no overlong form, no surrogate, nothing past U+10FFFF); 0 when the bytes
// there are ASCII or not such a character.
std::size_t WellFormedUtf8Length(std::string_view text, std::size_t pos);

// 'text', in the code page's character set, as UTF-16 code units in the given byte
// order, without a byte-order mark, into 'out'. False when 'text' holds bytes that are
// not characters of the set (or the set cannot be converted); 'out' is then undefined.
bool ConvertToUtf16(std::string_view text, bool bigEndian, const CCodePage& codePage,
                    std::string& out);

// UTF-16 code units in the given byte order, back in the code page's character set, for
// showing them. A unit that cannot be converted becomes '?'; an odd last byte is
// dropped.
std::string ConvertFromUtf16(std::string_view units, bool bigEndian, const CCodePage& codePage);

// The code page of the process's locale (LC_CTYPE as set from the environment),
// determined once.
const CCodePage& SystemCodePage();

}  // namespace qf
