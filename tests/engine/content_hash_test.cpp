/*
 * Checks the one-call hash and the incremental hasher against each other and against fixed
 * numbers. The first test hashes prefixes of one generated text both ways and compares each with a
 * stored constant. The second cuts random bytes into random parts and takes the one-call result as
 * its reference.
 */
#include "engine/content_hash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

namespace qf {
namespace {

// The step of 7 shares no factor with 26, so all 26 letters appear before the pattern repeats: a,
// h, o, v, then 28 % 26 = 2 gives c.
std::string Letters(std::size_t size) {
    std::string text;
    for (std::size_t i = 0; i < size; ++i) text += static_cast<char>('a' + (i * 7) % 26);
    return text;
}

// Ledgers on disk hold these hashes: the values may never change.
TEST(ContentHashTest, KeepsItsValues) {
    const struct {
        std::size_t size;
        std::uint64_t hash;
    } cases[] = {
        {0, 0xEF46DB3751D8E999ULL},  {1, 0xD24EC4F1A98C6E5BULL},   {7, 0x3CEAA93E7F161CAEULL},
        {8, 0x327C72A78988CB58ULL},  {31, 0x8A53F26F5DE7AE28ULL},  {32, 0xECB57311EF028954ULL},
        {33, 0xAAFB3E2EB53BE3E9ULL}, {64, 0x99942A6C8BA86017ULL},  {100, 0x9EB57C3C18027910ULL},
        {1000, 0x8E59A86212175CF6ULL},
    };
    // A letter depends only on its index, so a prefix of this text equals Letters of that size.
    const std::string text = Letters(1000);
    for (const auto& c : cases) {
        EXPECT_EQ(ContentHash(std::string_view(text).substr(0, c.size)), c.hash) << c.size;
        CContentHasher whole;
        whole.Add(std::string_view(text).substr(0, c.size));
        EXPECT_EQ(whole.Finish(), c.hash) << c.size;
    }
}

// Bytes added in parts of any sizes, empty ones too, hash as the same bytes whole.
TEST(ContentHashTest, PartsHashAsTheWhole) {
    // The fixed seed gives the same rounds on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        std::string text(random() % 700, '\0');
        for (char& c : text) c = static_cast<char>(random());
        CContentHasher hasher;
        for (std::size_t at = 0; at < text.size();) {
            // A draw of 0 adds an empty part and leaves the position alone; the min keeps the last
            // part inside the text.
            const std::size_t size = std::min<std::size_t>(random() % 70, text.size() - at);
            hasher.Add(std::string_view(text).substr(at, size));
            at += size;
        }
        ASSERT_EQ(hasher.Finish(), ContentHash(text)) << text.size();
    }
}

}  // namespace
}  // namespace qf
