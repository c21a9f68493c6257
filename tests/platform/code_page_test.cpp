/*
 * Picks a CCodePage by codeset name and checks how it divides bytes into characters. CharLength is
 * asked at the first byte of a character, and a lead byte or sequence cut off by the end of the
 * text counts as one byte. For double-byte text BoundaryAtOrAfter needs a known start to walk
 * from, because a Shift-JIS trail byte cannot be told by its value alone.
 */
#include "platform/code_page.h"

#include <gtest/gtest.h>

namespace qf {
namespace {

TEST(CodePage, KindFromCodesetName) {
    const struct {
        std::string_view name;
        CCodePage::Kind kind;
    } cases[] = {
        {"UTF-8", CCodePage::Kind::Utf8},          {"utf8", CCodePage::Kind::Utf8},
        {"SHIFT_JIS", CCodePage::Kind::DoubleByte}, {"GBK", CCodePage::Kind::DoubleByte},
        {"BIG5", CCodePage::Kind::DoubleByte},      {"EUC-KR", CCodePage::Kind::DoubleByte},
        {"ISO-8859-1", CCodePage::Kind::SingleByte}, {"ANSI_X3.4-1968", CCodePage::Kind::SingleByte},
        {"", CCodePage::Kind::SingleByte},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CCodePage::FromCodesetName(c.name).kind(), c.kind);
    }
}

TEST(CodePage, ShiftJisLeadBytesMakeTwoByteCharacters) {
    const CCodePage sjis = CCodePage::FromCodesetName("SJIS");
    EXPECT_TRUE(sjis.IsLeadByte(0x81));
    EXPECT_TRUE(sjis.IsLeadByte(0xE0));
    EXPECT_FALSE(sjis.IsLeadByte(0xA0));  // half-width katakana stand alone
    // The characters start at 0, 1, 3 and 4. The literal is split so that "b" is not read as a
    // digit of the hex escape.
    const std::string_view text("a\x82\xA0" "b\x81", 5);
    EXPECT_EQ(sjis.CharLength(text, 0), 1u);
    EXPECT_EQ(sjis.CharLength(text, 1), 2u);
    EXPECT_EQ(sjis.CharLength(text, 4), 1u);  // a lead byte at the very end
    // Position 2 is a trail byte: the next boundary is 3.
    EXPECT_EQ(sjis.BoundaryAtOrAfter(text, 0, 2), 3u);
    EXPECT_EQ(sjis.BoundaryAtOrAfter(text, 0, 3), 3u);
}

TEST(CodePage, Utf8CharacterLengths) {
    const CCodePage utf8 = CCodePage::Utf8();
    // Characters of one, two, three and four bytes start at 0, 1, 3 and 6, and a lone lead byte
    // stands at 10.
    const std::string_view text = "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80\xC3";
    EXPECT_EQ(utf8.CharLength(text, 0), 1u);
    EXPECT_EQ(utf8.CharLength(text, 1), 2u);
    EXPECT_EQ(utf8.CharLength(text, 3), 3u);
    EXPECT_EQ(utf8.CharLength(text, 6), 4u);
    EXPECT_EQ(utf8.CharLength(text, 10), 1u);  // truncated sequence
    EXPECT_EQ(utf8.BoundaryAtOrAfter(text, 0, 2), 2u);  // no boundaries needed in UTF-8
}

}  // namespace
}  // namespace qf
