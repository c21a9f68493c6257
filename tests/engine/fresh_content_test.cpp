// A new content left unbuilt is the former content with its replaced parts holding the
// replacement: every range of it, its hash and its built form are the bytes a built
// content would have.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content_hash.h"
#include "engine/fresh_content.h"
#include "platform/byte_buffer.h"

namespace qf {
namespace {

struct CPart {
    std::uint64_t offset, length, times;  // the replacement 'times' times over
};

struct CCase {
    const char* name;
    std::string former;
    std::string replacement;
    std::vector<CPart> parts;
    std::string expected;
};

TEST(FreshContentTest, UnbuiltContentGivesTheBytesOfTheBuiltOne) {
    const CCase cases[] = {
        {"growing, parts at both ends", "abcXYdefXYghXY", "1234", {{3, 2, 1}, {8, 2, 1}, {12, 2, 1}},
         "abc1234def1234gh1234"},
        {"shrinking to nothing", "XYabXYXYcdXY", "", {{0, 2, 0}, {4, 4, 0}, {10, 2, 0}}, "abcd"},
        // Parts that touched were joined: one part holds the replacement twice.
        {"joined parts", "aXYXYb", "123", {{1, 4, 2}}, "a123123b"},
        {"one part in the middle", std::string(50, 'a') + "N" + std::string(50, 'b'), "MMM", {{50, 1, 1}},
         std::string(50, 'a') + "MMM" + std::string(50, 'b')},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CChangeRange> ranges;
        std::vector<std::uint64_t> newLengths;
        for (const CPart& part : c.parts) {
            ranges.push_back({part.offset, part.length});
            newLengths.push_back(part.times * c.replacement.size());
        }
        CFreshContent fresh(c.former, c.replacement, c.expected.size());
        fresh.SetParts(ranges, newLengths);
        EXPECT_FALSE(fresh.Built());
        EXPECT_EQ(fresh.Hash(), ContentHash(c.expected));
        // Every range, as a write takes it chunk by chunk.
        for (std::size_t begin = 0; begin <= c.expected.size(); ++begin) {
            for (std::size_t end = begin; end <= c.expected.size(); ++end) {
                std::string out(end - begin, '?');
                fresh.Copy(begin, end, out.data());
                ASSERT_EQ(out, c.expected.substr(begin, end - begin)) << begin << ".." << end;
            }
        }
        CByteBuffer room;
        ASSERT_TRUE(fresh.BuildInto(room));
        EXPECT_TRUE(fresh.Built());
        EXPECT_EQ(fresh.Whole(), c.expected);
    }
}

// Parts that do not make up the new size, or hold a piece of the replacement, describe
// no content: refused before anything is copied.
TEST(FreshContentTest, PartsThatDoNotAddUpAreRefused) {
    const std::vector<CChangeRange> ranges = {{1, 2}};
    const std::vector<std::uint64_t> wrongSize = {4}, pieceOfReplacement = {3};
    CFreshContent tooLong("aXYb", "1234", 9);
    EXPECT_THROW(tooLong.SetParts(ranges, wrongSize), std::logic_error);
    CFreshContent piece("aXYb", "1234", 5);
    EXPECT_THROW(piece.SetParts(ranges, pieceOfReplacement), std::logic_error);
}

}  // namespace
}  // namespace qf
