#include "engine/content_edits.h"

#include <random>

#include <gtest/gtest.h>

#include "engine/text_search.h"

namespace qf {
namespace {

const CCodePage kSingle = CCodePage::SingleByte();

TEST(ReplaceAll, OccurrencesDoNotOverlapAndAreNotRescanned) {
    const struct {
        std::string content, text, replacement, result;
        std::size_t count;
    } cases[] = {
        {"aaaa", "aa", "b", "bb", 2},
        {"aaa", "aa", "x", "xa", 1},
        {"aa", "a", "ab", "abab", 2},
        {"ABC abc", "abc", "x", "ABC x", 1},
        {"a-b-c", "-", "", "abc", 2},
        {"same", "same", "same", "same", 1},
        {"a\r\nb\r\n", "\r\n", "<br>", "a<br>b<br>", 2},
        {"a\nb\n", "\r\n", "<br>", "a\nb\n", 0},
        {"", "x", "y", "", 0},
        {"abc", "", "y", "abc", 0},
        {"abc", "abcd", "y", "abc", 0},
        {"xyz", "xyz", "", "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content + " / " + c.text);
        std::string content = c.content;
        EXPECT_EQ(ReplaceAll(content, c.text, c.replacement, kSingle), c.count);
        EXPECT_EQ(content, c.result);

        CByteBuffer out;
        out.Assign("untouched");
        EXPECT_EQ(ReplaceAll(std::string_view(c.content), c.text, c.replacement, out, kSingle),
                  c.count);
        EXPECT_EQ(out.view(), c.count ? std::string_view(c.result) : "untouched");
    }
}

TEST(ReplaceAll, DoubleByteMatchNeverStartsOnATrailByte) {
    const CCodePage sjis = CCodePage::FromCodesetName("SHIFT_JIS");
    // 0x83 0x5C is one character whose trail byte is '\'; "\n" must not match there.
    std::string content = "\x83\x5C" "n and \\n";
    EXPECT_EQ(ReplaceAll(content, "\\n", "/", sjis), 1u);
    EXPECT_EQ(content, "\x83\x5C" "n and /");
    // The same bytes in a single-byte page match twice.
    content = "\x83\x5C" "n and \\n";
    EXPECT_EQ(ReplaceAll(content, "\\n", "/", kSingle), 2u);
}

// A plain reference: scan byte by byte, skip over what was replaced.
std::string ReferenceReplace(const std::string& content, const std::string& text,
                             const std::string& replacement) {
    std::string out;
    for (std::size_t i = 0; i < content.size();) {
        if (content.compare(i, text.size(), text) == 0) {
            out += replacement;
            i += text.size();
        } else {
            out += content[i++];
        }
    }
    return out;
}

TEST(ReplaceAll, AgreesWithAPlainScanOnRandomTexts) {
    std::mt19937 random(7);
    auto randomText = [&](std::size_t length) {
        std::string s(length, ' ');
        for (auto& c : s) c = "ab\r\n"[random() % 4];
        return s;
    };
    for (int round = 0; round < 2000; ++round) {
        const std::string content = randomText(random() % 200);
        const std::string text = randomText(1 + random() % 4);
        const std::string replacement = randomText(random() % 5);
        std::string actual = content;
        ReplaceAll(actual, text, replacement, kSingle);
        ASSERT_EQ(actual, ReferenceReplace(content, text, replacement))
            << "round " << round;
    }
}

TEST(FindText, RunsOfOneByteStillFindTheNeedle) {
    // Many false candidates make the search hand over to memmem; the result stays right.
    std::string haystack(300000, 'a');
    haystack += "ab";
    const std::string needle = std::string(40, 'a') + "b";
    EXPECT_EQ(FindText(haystack, needle, 0), haystack.size() - needle.size());
    EXPECT_EQ(FindText("xxabxx", "ab", 3), std::string_view::npos);
    EXPECT_EQ(FindText("ab", "abc", 0), std::string_view::npos);
}

TEST(AddToEveryLine, LinesGetTheTextAndEndInCrLf) {
    const struct {
        std::string content, text;
        bool atStart;
        std::string result;
    } cases[] = {
        {"a\r\nb\r\n", ">", true, ">a\r\n>b\r\n"},
        {"a\nb", ">", false, "a>\r\nb>\r\n"},
        {"a\r\n\r\nb", ">", true, ">a\r\n>\r\n>b\r\n"},
        {"a\rb\n", ">", false, "a\rb>\r\n"},
        {"a\n", "x\r\ny", false, "ax\r\r\ny\r\n"},
        {"a\n", "x\ny", true, "x\r\nya\r\n"},
        {"\n", ">", true, ">\r\n"},
        {"a\r", ">", false, "a\r>\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        CByteBuffer out;
        EXPECT_NE(AddToEveryLine(c.content, c.text, c.atStart, out), 0u);
        EXPECT_EQ(out.view(), c.result);
    }
    CByteBuffer out;
    out.Assign("untouched");
    EXPECT_EQ(AddToEveryLine("", ">", true, out), 0u);
    EXPECT_EQ(out.view(), "untouched");
}

TEST(AddToContent, TextAndOneLineBreakAtStartOrEnd) {
    const struct {
        std::string content, text;
        bool atStart;
        std::string result;
    } cases[] = {
        {"", ">", true, ">\r\n"},
        {"", ">", false, "\r\n>"},
        {"a\r\n", ">", false, "a\r\n\r\n>"},
        {"a", "x\r\ny", true, "x\r\ny\r\na"},
        {"a", "x\ny", false, "a\r\nx\ny"},  // the text goes in exactly as given
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        CByteBuffer out;
        ASSERT_TRUE(AddToContent(c.content, c.text, c.atStart, out));
        EXPECT_EQ(out.view(), c.result);
    }
}

}  // namespace
}  // namespace qf
