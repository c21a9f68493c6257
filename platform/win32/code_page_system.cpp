#include "platform/code_page.h"

#include <windows.h>

#include <cstdlib>
#include <string>

#include "platform/ascii_case.h"

namespace qf {
namespace {

// The Windows code page number for a character set's name; 0 when unknown.
UINT CodePageNumber(std::string_view codeset) {
    std::string name;
    for (char c : codeset) {
        if (c == '-' || c == '_') continue;
        name += AsciiUpper(c);
    }
    if (name.starts_with("CP") || name.starts_with("WINDOWS")) {
        const std::string digits = name.substr(name.starts_with("CP") ? 2 : 7);
        if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos)
            return static_cast<UINT>(std::strtoul(digits.c_str(), nullptr, 10));
    }
    if (name == "UTF8") return CP_UTF8;
    if (name == "ISO88591" || name == "LATIN1") return 28591;
    if (name == "SHIFTJIS" || name == "SJIS") return 932;
    if (name == "GBK" || name == "GB2312" || name == "EUCCN") return 936;
    if (name == "EUCKR" || name == "UHC") return 949;
    if (name == "BIG5" || name == "BIG5HKSCS") return 950;
    return 0;
}

void PutUnit(wchar_t unit, bool bigEndian, std::string& out) {
    const auto high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    out += bigEndian ? high : low;
    out += bigEndian ? low : high;
}

}  // namespace

// Text inside the program is UTF-8 on Windows as on Linux, whatever the ANSI code page:
// the command line, paths and registry texts come in through the wide calls, and a
// match never walks a UTF-8 file as a double-byte code page.
const CCodePage& SystemCodePage() {
    static const CCodePage page = CCodePage::FromCodesetName("UTF-8");
    return page;
}

bool ConvertToUtf16(std::string_view text, bool bigEndian, const CCodePage& codePage,
                    std::string& out) {
    out.clear();
    if (text.empty()) return true;
    const UINT number = CodePageNumber(codePage.Codeset());
    if (number == 0) return false;
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(number, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (length == 0) return false;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(number, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length);
    for (wchar_t unit : wide) PutUnit(unit, bigEndian, out);
    return true;
}

std::string ConvertFromUtf16(std::string_view units, bool bigEndian, const CCodePage& codePage) {
    std::wstring wide;
    for (std::size_t i = 0; i + 1 < units.size(); i += 2) {
        const auto first = static_cast<unsigned char>(units[i]), second = static_cast<unsigned char>(units[i + 1]);
        wide += static_cast<wchar_t>(bigEndian ? (first << 8 | second) : (second << 8 | first));
    }
    if (wide.empty()) return {};
    UINT number = CodePageNumber(codePage.Codeset());
    if (number == 0) number = 28591;
    // A unit that cannot be converted (no character here, a lone surrogate): a '?' in its place.
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const bool high = wide[i] >= 0xD800 && wide[i] <= 0xDBFF;
        const bool paired = high && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF;
        if (paired) ++i;
        else if (wide[i] >= 0xD800 && wide[i] <= 0xDFFF) wide[i] = L'?';
    }
    const int size = static_cast<int>(wide.size());
    const BOOL exact = number == CP_UTF8 || number == CP_UTF7;
    const int length = WideCharToMultiByte(number, 0, wide.data(), size, nullptr, 0, exact ? nullptr : "?", nullptr);
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(number, 0, wide.data(), size, out.data(), length, exact ? nullptr : "?", nullptr);
    return out;
}

}  // namespace qf
