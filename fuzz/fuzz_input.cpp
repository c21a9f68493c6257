/*
 * Maps a choice byte to a character set and reports broken properties. PickCodePage and
 * ReferenceCharLength both take the byte modulo 3, so their cases must stay in step. Failure
 * messages pass through PropertyFailed, which does not return.
 */
#include "fuzz/fuzz_input.h"

#include <cstdio>
#include <cstdlib>

namespace qf::fuzz {

CCodePage PickCodePage(std::uint8_t choice) {
    switch (choice % 3) {
        case 0: return CCodePage::SingleByte();
        case 1: return CCodePage::Utf8();
        default: return CCodePage::DoubleByte(0x81, 0x9F, 0xE0, 0xFC);
    }
}

// Needs pos < text.size(), as the lead byte is read unchecked.
std::size_t ReferenceCharLength(std::uint8_t choice, std::string_view text, std::size_t pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    const std::size_t left = text.size() - pos;
    switch (choice % 3) {
        case 0: return 1;
        case 1: {
            std::size_t want = 1;
            if (lead >= 0xC2 && lead <= 0xDF) want = 2;
            else if (lead >= 0xE0 && lead <= 0xEF) want = 3;
            else if (lead >= 0xF0 && lead <= 0xF4) want = 4;
            std::size_t length = 1;
            // Stops at the first byte that is no continuation: E2 82 41 gives 2, leaving 41 as its
            // own character.
            while (length < want && length < left &&
                   (static_cast<unsigned char>(text[pos + length]) >> 6) == 2)
                ++length;
            return length;
        }
        default: {
            const bool isLead = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
            // The trail byte's value is not examined; a lead byte at the very end counts as one
            // character.
            return isLead && left >= 2 ? 2 : 1;
        }
    }
}

void PropertyFailed(std::string_view target, std::string_view what) {
    // The explicit lengths are needed because a string_view need not end in a zero byte.
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(target.size()), target.data(),
                 static_cast<int>(what.size()), what.data());
    std::abort();
}

std::string Escaped(std::string_view bytes) {
    std::string out = "\"";
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
            out += static_cast<char>(c);
        } else {
            // Room for the backslash, "x", two digits and the terminating zero.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out + "\"";
}

}  // namespace qf::fuzz
