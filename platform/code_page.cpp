#include "platform/code_page.h"

#include <cstdint>
#include <string>

#include "platform/ascii_case.h"

namespace qf {

CCodePage::CCodePage(Kind kind) : m_kind(kind) {}

std::size_t WellFormedUtf8Length(std::string_view text, std::size_t pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t length;
    std::uint32_t least;
    if ((lead & 0xE0) == 0xC0) length = 2, least = 0x80;
    else if ((lead & 0xF0) == 0xE0) length = 3, least = 0x800;
    else if ((lead & 0xF8) == 0xF0) length = 4, least = 0x10000;
    else return 0;
    if (pos + length > text.size()) return 0;
    std::uint32_t code = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto trail = static_cast<unsigned char>(text[pos + k]);
        if ((trail & 0xC0) != 0x80) return 0;
        code = (code << 6) | (trail & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

CCodePage CCodePage::SingleByte() {
    CCodePage page(Kind::SingleByte);
    page.m_strCodeset = "ISO-8859-1";
    return page;
}

CCodePage CCodePage::Utf8() {
    CCodePage page(Kind::Utf8);
    page.m_strCodeset = "UTF-8";
    for (int b = 0xC2; b <= 0xF4; ++b) page.m_lead[b] = true;
    return page;
}

CCodePage CCodePage::DoubleByte(unsigned char first1, unsigned char last1,
                                unsigned char first2, unsigned char last2) {
    CCodePage page(Kind::DoubleByte);
    for (int b = first1; b <= last1; ++b) page.m_lead[b] = true;
    for (int b = first2; b <= last2; ++b) page.m_lead[b] = true;
    return page;
}

CCodePage CCodePage::FromCodesetName(std::string_view codeset) {
    std::string name;
    for (char c : codeset) {
        if (c == '-' || c == '_') continue;
        name += AsciiUpper(c);
    }
    CCodePage page = SingleByte();
    if (name == "UTF8") page = Utf8();
    else if (name == "SHIFTJIS" || name == "SJIS" || name == "CP932" || name == "WINDOWS31J")
        page = DoubleByte(0x81, 0x9F, 0xE0, 0xFC);
    else if (name == "GBK" || name == "GB2312" || name == "CP936" || name == "EUCCN" ||
             name == "BIG5" || name == "BIG5HKSCS" || name == "CP950" ||
             name == "EUCKR" || name == "CP949" || name == "UHC")
        page = DoubleByte(0x81, 0xFE, 0x81, 0xFE);
    if (!codeset.empty()) page.m_strCodeset = codeset;
    return page;
}

std::size_t CCodePage::CharLength(std::string_view text, std::size_t pos) const {
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (!m_lead[lead]) return 1;
    const std::size_t left = text.size() - pos;
    if (m_kind == Kind::DoubleByte) return left >= 2 ? 2 : 1;
    // UTF-8: the declared length, shortened to the continuation bytes present.
    const std::size_t want = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    std::size_t len = 1;
    while (len < want && len < left &&
           (static_cast<unsigned char>(text[pos + len]) & 0xC0) == 0x80)
        ++len;
    return len;
}

std::size_t CCodePage::BoundaryAtOrAfter(std::string_view text, std::size_t from,
                                         std::size_t pos) const {
    // UTF-8 and single-byte sets need no boundary: a search text that is itself
    // well formed can only match at the start of a character.
    if (m_kind != Kind::DoubleByte) return pos;
    // The byte before a run of lead-range bytes ends a character, so the run starts
    // on a boundary and its bytes pair up: an odd run puts pos on a trail byte.
    std::size_t start = pos;
    while (start > from && m_lead[static_cast<unsigned char>(text[start - 1])]) --start;
    return (pos - start) % 2 == 0 ? pos : pos + 1;
}

}  // namespace qf
