/*
 * Converts between UTF-16 bytes and UTF-8 one code point at a time, refusing input that has no
 * exact counterpart. Each direction decodes a code point, joining or splitting surrogate pairs on
 * the way, and hands it to a helper that appends its bytes. A byte-order mark gets no special
 * treatment and is converted like other characters. After a refusal the output holds what was
 * converted before the bad spot.
 */
#include "match/utf16_text.h"

#include <cstdint>

#include "platform/code_page.h"

namespace qf {
namespace {

// Needs two bytes at 'pos'. They are widened as unsigned, since a negative char would spread its
// sign bit over the other byte.
std::uint32_t UnitAt(std::string_view units, std::size_t pos, bool bigEndian) {
    const auto a = static_cast<unsigned char>(units[pos]);
    const auto b = static_cast<unsigned char>(units[pos + 1]);
    return bigEndian ? (a << 8 | b) : (b << 8 | a);
}

void PutUnit(std::string& out, std::uint32_t unit, bool bigEndian) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    out += bigEndian ? high : low;
    out += bigEndian ? low : high;
}

// The lead byte's high bits tell the length and each later byte carries six bits: 0x20AC becomes
// E2 82 AC.
void PutUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

bool Utf16ToUtf8(std::string_view units, bool bigEndian, std::string& out) {
    out.clear();
    if (units.size() % 2 != 0) return false;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); i += 2) {
        std::uint32_t c = UnitAt(units, i, bigEndian);
        // A valid pair is consumed whole below, so a low surrogate met here has no high one before
        // it.
        if (c >= 0xDC00 && c <= 0xDFFF) return false;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 4 > units.size()) return false;
            const std::uint32_t low = UnitAt(units, i + 2, bigEndian);
            if (low < 0xDC00 || low > 0xDFFF) return false;
            // Each half carries ten bits above 0x10000: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        PutUtf8(out, c);
    }
    return true;
}

bool Utf8ToUtf16(std::string_view text, bool bigEndian, std::string& out) {
    out.clear();
    // ASCII is the worst case, one byte becoming two, so this is enough for the whole result.
    out.reserve(text.size() * 2);
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            PutUnit(out, lead, bigEndian);
            ++i;
            continue;
        }
        const std::size_t length = WellFormedUtf8Length(text, i);
        // Zero also stands for ASCII, which is why ASCII had to be handled first.
        if (length == 0) return false;
        // Strips the length bits from the lead byte: for three bytes the mask is 0xFF >> 4 = 0x0F.
        std::uint32_t c = lead & (0xFF >> (length + 1));
        for (std::size_t k = 1; k < length; ++k)
            c = c << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        if (c >= 0x10000) {
            c -= 0x10000;
            PutUnit(out, 0xD800 + (c >> 10), bigEndian);
            PutUnit(out, 0xDC00 + (c & 0x3FF), bigEndian);
        } else {
            PutUnit(out, c, bigEndian);
        }
        i += length;
    }
    return true;
}

}  // namespace qf
