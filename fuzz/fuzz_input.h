#pragma once
// Reading a fuzz input as a few choices and texts, and stopping on a broken property.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/code_page.h"

namespace qf::fuzz {

class CFuzzInput {
public:
    CFuzzInput(const std::uint8_t* data, std::size_t size)
        : m_rest(reinterpret_cast<const char*>(data), size) {}

    // The next byte, or 0 once the input is used up.
    std::uint8_t TakeByte() {
        if (m_rest.empty()) return 0;
        const auto byte = static_cast<std::uint8_t>(m_rest[0]);
        m_rest.remove_prefix(1);
        return byte;
    }
    // A text whose length (at most maxLength) comes from the next byte.
    std::string_view TakeText(std::size_t maxLength) {
        std::size_t length = TakeByte() % (maxLength + 1);
        if (length > m_rest.size()) length = m_rest.size();
        const std::string_view text = m_rest.substr(0, length);
        m_rest.remove_prefix(length);
        return text;
    }
    std::string_view TakeRest() {
        const std::string_view rest = m_rest;
        m_rest = {};
        return rest;
    }

private:
    std::string_view m_rest;
};

// One of the three kinds of character set, picked by a byte: single-byte, UTF-8, or a
// double-byte set with the lead bytes of Shift_JIS.
CCodePage PickCodePage(std::uint8_t choice);

// Length of the character at text[pos] in that set, worked out here from the byte
// rules rather than asked of CCodePage: the reference implementations use it.
std::size_t ReferenceCharLength(std::uint8_t choice, std::string_view text, std::size_t pos);

// Prints what broke and the values involved, then aborts so that the fuzzer keeps the
// input.
[[noreturn]] void PropertyFailed(std::string_view target, std::string_view what);

// Printable form of a byte string for a failure message.
std::string Escaped(std::string_view bytes);

}  // namespace qf::fuzz
