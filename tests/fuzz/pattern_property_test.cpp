// The pattern target's properties over many inputs built from the bytes that matter to
// patterns (metacharacters, line breaks, letters in both cases, UTF-8 and bytes that are
// not), with a fixed seed: a broken property aborts the test, naming the input.

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "fuzz/fuzz_targets.h"

namespace qf {
namespace {

TEST(PatternProperty, ManyInputsFromPatternBytes) {
    const std::string pieces[] = {"a", "A", "b", "(", ")", "*", "+", "?", "|", "^", "$", ".",
                                  "\\", "[", "]", "{", "}", "\r", "\n", "\r\n", "\xC3\xA9",
                                  "\xC3\x89", "\xCF\x83", "\xFF", "\x80", "1", "0", "_", " ",
                                  "\\b", "\\w", "$1", "${x}", "(?P<x>", "\\n", "\\C", "k", "S",
                                  "\xE2\x84\xAA", "\xC5\xBF"};
    std::mt19937 random(20261217);
    const auto piece = [&] { return pieces[random() % std::size(pieces)]; };
    const auto text = [&](std::size_t most) {
        std::string out;
        for (std::size_t n = random() % (most + 1); n > 0; --n) out += piece();
        return out.substr(0, most);
    };
    for (int i = 0; i < 4000; ++i) {
        std::string input(1, static_cast<char>(random() & 0x0F));
        const std::string pattern = text(16), replacement = text(12);
        input += static_cast<char>(pattern.size());
        input += pattern;
        input += static_cast<char>(replacement.size());
        input += replacement;
        if (random() % 8 == 0) input += std::string("\xFF\xFE", 2);
        input += text(60);
        fuzz::FuzzPattern(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    }
}

}  // namespace
}  // namespace qf
