#include "platform/code_page.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <string>

namespace qf {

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
