#include "platform/code_page.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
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

const CCodePage& SystemCodePage() {
    static const CCodePage page = [] {
        // Read the environment's character set without changing the process locale.
        locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
        if (!loc) return CCodePage::SingleByte();
        const char* codeset = nl_langinfo_l(CODESET, loc);
        CCodePage result = CCodePage::FromCodesetName(codeset ? codeset : "");
        freelocale(loc);
        return result;
    }();
    return page;
}

namespace {

// One conversion between two character sets; closed when it goes out of scope.
class CConverter {
public:
    CConverter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~CConverter() {
        if (Valid()) iconv_close(m_cd);
    }
    CConverter(const CConverter&) = delete;
    CConverter& operator=(const CConverter&) = delete;
    bool Valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    // Converts as much of 'in' as it can into 'out' (appending); returns false at a
    // sequence it cannot convert, with 'in' left at it.
    bool Convert(std::string_view& in, std::string& out) {
        char buffer[4096];
        while (!in.empty()) {
            char* from = const_cast<char*>(in.data());
            std::size_t fromLeft = in.size();
            char* to = buffer;
            std::size_t toLeft = sizeof buffer;
            const std::size_t done = iconv(m_cd, &from, &fromLeft, &to, &toLeft);
            out.append(buffer, static_cast<std::size_t>(to - buffer));
            in.remove_prefix(in.size() - fromLeft);
            if (done == static_cast<std::size_t>(-1) && errno != E2BIG) return false;
        }
        return true;
    }

private:
    iconv_t m_cd;
};

const char* Utf16Name(bool bigEndian) { return bigEndian ? "UTF-16BE" : "UTF-16LE"; }

}  // namespace

bool ConvertToUtf16(std::string_view text, bool bigEndian, const CCodePage& codePage,
                    std::string& out) {
    out.clear();
    if (text.empty()) return true;
    if (codePage.Codeset().empty()) return false;
    CConverter converter(Utf16Name(bigEndian), codePage.Codeset().c_str());
    return converter.Valid() && converter.Convert(text, out);
}

std::string ConvertFromUtf16(std::string_view units, bool bigEndian, const CCodePage& codePage) {
    std::string out;
    units = units.substr(0, units.size() & ~std::size_t{1});
    CConverter converter(codePage.Codeset().empty() ? "ISO-8859-1" : codePage.Codeset().c_str(),
                         Utf16Name(bigEndian));
    if (!converter.Valid()) return std::string(units.size() / 2, '?');
    while (!converter.Convert(units, out)) {
        // A unit that cannot be converted (no character here, a lone surrogate): a '?'
        // in its place.
        out += '?';
        units.remove_prefix(std::min<std::size_t>(units.size(), 2));
    }
    return out;
}

}  // namespace qf
