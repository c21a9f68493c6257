#include "engine/content_edits.h"

#include <random>

#include <gtest/gtest.h>

#include "engine/text_search.h"
#include "platform/byte_buffer.h"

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

// A large content is built in two halves at once: occurrences on either side of the
// middle, across it and right at it, and none in one half, give the bytes of one pass.
TEST(ReplaceAll, LargeContentInTwoHalvesAsInOne) {
    constexpr std::size_t kSize = std::size_t{17} << 20;
    constexpr std::size_t kMiddle = kSize / 2;
    const std::string text = "needle";
    const auto contentWith = [&](std::initializer_list<std::size_t> at, std::size_t every) {
        std::string content(kSize, 'x');
        for (std::size_t i = every; every > 0 && i + text.size() < kSize; i += every)
            content.replace(i, text.size(), text);
        for (const std::size_t a : at) content.replace(a, text.size(), text);
        return content;
    };
    const struct {
        const char* name;
        std::string content;
    } contents[] = {
        {"across the middle", contentWith({kMiddle - 3}, 997)},
        {"at the middle", contentWith({kMiddle - text.size(), kMiddle}, 0)},
        {"first half only", contentWith({10, kMiddle - 100}, 0)},
        {"second half only", contentWith({kMiddle + 1, kSize - text.size()}, 0)},
    };
    for (const auto& c : contents) {
        for (const std::string replacement : {"", "pin", "needles and pins"}) {
            SCOPED_TRACE(std::string(c.name) + " / \"" + replacement + "\"");
            CByteBuffer out;
            ReplaceAll(std::string_view(c.content), text, replacement, out, kSingle);
            ASSERT_TRUE(std::string(out.view()) == ReferenceReplace(c.content, text, replacement));
        }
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

// "Add to end of File" with each file's own line breaks: a file that ends in a line
// break still ends in that one, with the text before it; one whose last line has no
// line end gets its first line break and the text; an empty file gets the text alone.
// With CR LF the text always follows a CR LF, whatever the file ends with.
TEST(AddToContent, FileEndKeepsTheFilesLastLineBreak) {
    const std::string mark(kUtf8Mark);
    const struct {
        const char* name;
        std::string content, file, crlf;
    } cases[] = {
        {"LF", "a\nb\n", "a\nb\nEND\n", "a\nb\n\r\nEND"},
        {"CR LF", "a\r\nb\r\n", "a\r\nb\r\nEND\r\n", "a\r\nb\r\n\r\nEND"},
        {"mixed, ending in LF", "a\r\nb\n", "a\r\nb\nEND\n", "a\r\nb\n\r\nEND"},
        {"mixed, ending in CR LF", "a\nb\r\n", "a\nb\r\nEND\r\n", "a\nb\r\n\r\nEND"},
        {"no final line break, LF", "a\nb", "a\nb\nEND", "a\nb\r\nEND"},
        {"no final line break, CR LF", "a\r\nb", "a\r\nb\r\nEND", "a\r\nb\r\nEND"},
        {"one line without a break", "a", "a\nEND", "a\r\nEND"},
        {"a lone CR at the end is no line break", "a\r", "a\r\nEND", "a\r\r\nEND"},
        {"an empty line", "\n", "\nEND\n", "\n\r\nEND"},
        {"empty", "", "END", "\r\nEND"},
        {"a UTF-8 mark alone", mark, mark + "END", mark + "\r\nEND"},
        {"a UTF-8 mark and LF lines", mark + "a\n", mark + "a\nEND\n", mark + "a\n\r\nEND"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CByteBuffer out;
        ASSERT_TRUE(AddToContent(c.content, "END", false, out, LineBreaks::File));
        EXPECT_EQ(out.view(), c.file);
        ASSERT_TRUE(AddToContent(c.content, "END", false, out, LineBreaks::CrLf));
        EXPECT_EQ(out.view(), c.crlf);
    }
}

// A replacement equal to its text finds matches but changes nothing, in every form of
// content and with either choice of line breaks.
TEST(ApplyCriterion, TextReplacedByItselfIsUnchanged) {
    const CCodePage utf8 = CCodePage::Utf8();
    const std::string contents[] = {"aaaa", "a\r\na\n", std::string("\xFF\xFE" "a\0", 4),
                                    std::string("\xFE\xFF\0a", 4)};
    for (const std::string& content : contents) {
        for (const LineBreaks lineBreaks : {LineBreaks::CrLf, LineBreaks::File}) {
            for (const std::string text : {"a", "a\r\n"}) {
                SCOPED_TRACE(content + " / " + text);
                CByteBuffer out;
                out.Assign("untouched");
                EXPECT_EQ(ApplyCriterion({CriterionKind::Replace, text, text}, content, out,
                                         lineBreaks, utf8),
                          CriterionResult::Unchanged);
                EXPECT_EQ(out.view(), "untouched");
            }
        }
    }
}

// Six contents, each with six criteria, with CR LF line breaks (the bytes the window
// has always written with that choice, unchanged) and with each file's own. "=" stands for "unchanged": the content stays as it was and the
// criterion reports no change.
TEST(ApplyCriterion, ExactBytesWithAndWithoutEachFilesLineBreaks) {
    const EditCriterion criteria[] = {
        {CriterionKind::AddToLineStart, ">", ""},
        {CriterionKind::AddToLineEnd, ";", ""},
        {CriterionKind::AddToFileStart, "#", ""},
        {CriterionKind::AddToFileEnd, "$", ""},
        {CriterionKind::Replace, "a", "A"},
        {CriterionKind::Replace, "a\r\n", "a\r\n-\r\n"},  // a line break in both texts
    };
    const struct {
        const char* name;
        std::string content;
        std::string crlf[6];  // LineBreaks::CrLf: the bytes written so far
        std::string file[6];  // LineBreaks::File
    } cases[] = {
        {"LF",
         "a\nb\n",
         {">a\r\n>b\r\n", "a;\r\nb;\r\n", "#\r\na\nb\n", "a\nb\n\r\n$", "A\nb\n", "="},
         {">a\n>b\n", "a;\nb;\n", "#\na\nb\n", "a\nb\n$\n", "A\nb\n", "a\n-\nb\n"}},
        {"CR LF",
         "a\r\nb\r\n",
         {">a\r\n>b\r\n", "a;\r\nb;\r\n", "#\r\na\r\nb\r\n", "a\r\nb\r\n\r\n$", "A\r\nb\r\n",
          "a\r\n-\r\nb\r\n"},
         {">a\r\n>b\r\n", "a;\r\nb;\r\n", "#\r\na\r\nb\r\n", "a\r\nb\r\n$\r\n", "A\r\nb\r\n",
          "a\r\n-\r\nb\r\n"}},
        {"mixed, the first CR LF",
         "a\r\nb\nc",
         {">a\r\n>b\r\n>c\r\n", "a;\r\nb;\r\nc;\r\n", "#\r\na\r\nb\nc", "a\r\nb\nc\r\n$",
          "A\r\nb\nc", "a\r\n-\r\nb\nc"},
         {">a\r\n>b\n>c", "a;\r\nb;\nc;", "#\r\na\r\nb\nc", "a\r\nb\nc\r\n$", "A\r\nb\nc",
          "a\r\n-\r\nb\nc"}},
        {"mixed, the first LF",
         "a\nb\r\n",
         {">a\r\n>b\r\n", "a;\r\nb;\r\n", "#\r\na\nb\r\n", "a\nb\r\n\r\n$", "A\nb\r\n", "="},
         {">a\n>b\r\n", "a;\nb;\r\n", "#\na\nb\r\n", "a\nb\r\n$\r\n", "A\nb\r\n", "a\n-\nb\r\n"}},
        {"last line without a break",
         "a\nb",
         {">a\r\n>b\r\n", "a;\r\nb;\r\n", "#\r\na\nb", "a\nb\r\n$", "A\nb", "="},
         {">a\n>b", "a;\nb;", "#\na\nb", "a\nb\n$", "A\nb", "a\n-\nb"}},
        {"empty", "", {"=", "=", "#\r\n", "\r\n$", "=", "="}, {"=", "=", "#\n", "$", "=", "="}},
        {"single line",
         "a",
         {">a\r\n", "a;\r\n", "#\r\na", "a\r\n$", "A", "="},
         {">a", "a;", "#\na", "a\n$", "A", "="}},
    };
    for (const auto& c : cases) {
        for (std::size_t k = 0; k < std::size(criteria); ++k) {
            for (const LineBreaks lineBreaks : {LineBreaks::CrLf, LineBreaks::File}) {
                const std::string& want = (lineBreaks == LineBreaks::CrLf ? c.crlf : c.file)[k];
                SCOPED_TRACE(std::string(c.name) + ", criterion " + std::to_string(k) +
                             (lineBreaks == LineBreaks::File ? ", the file's own" : ", CR LF"));
                CByteBuffer out;
                out.Assign("untouched");
                const CriterionResult result = ApplyCriterion(criteria[k], c.content, out, lineBreaks);
                if (want == "=") {
                    EXPECT_EQ(result, CriterionResult::Unchanged);
                    EXPECT_EQ(out.view(), "untouched");
                } else {
                    EXPECT_EQ(result, CriterionResult::Changed);
                    EXPECT_EQ(out.view(), want);
                }
            }
        }
    }
}

// With each file's own line breaks, a CR LF in a text stands for the file's first line
// break; a lone LF or CR is taken as it is.
TEST(ApplyCriterion, LineBreaksInsideTextsFollowTheFile) {
    const struct {
        CriterionKind kind;
        std::string text, replacement, content, result;
    } cases[] = {
        {CriterionKind::AddToLineEnd, "x\r\ny", "", "a\nb\n", "ax\ny\nbx\ny\n"},
        {CriterionKind::AddToLineStart, "p\nq", "", "a\r\n", "p\nqa\r\n"},
        {CriterionKind::AddToLineStart, "p\rq", "", "a\n", "p\rqa\n"},
        {CriterionKind::AddToLineEnd, "x\r\n", "", "a\r\nb", "ax\r\n\r\nbx\r\n"},
        {CriterionKind::AddToFileStart, "x\r\ny", "", "a\n", "x\ny\na\n"},
        {CriterionKind::AddToFileEnd, "x\ny", "", "a\r\n", "a\r\nx\ny\r\n"},
        {CriterionKind::AddToFileEnd, "x\r\ny", "", "a\nb\r\n", "a\nb\r\nx\ny\r\n"},
        {CriterionKind::AddToFileEnd, "x\r\ny", "", "a", "a\nx\ny"},
        {CriterionKind::Replace, "a\r\nb", "a b", "a\nb\r\na\r\nb", "a b\r\na\r\nb"},
        {CriterionKind::Replace, "\r\r\n", "|", "x\r\r\ny", "x|y"},
        {CriterionKind::Replace, "b", "1\r\n2", "a\nb", "a\n1\n2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content + " / " + c.text);
        CByteBuffer out;
        ASSERT_EQ(ApplyCriterion({c.kind, c.text, c.replacement}, c.content, out, LineBreaks::File),
                  CriterionResult::Changed);
        EXPECT_EQ(out.view(), c.result);
    }
}

// A UTF-8 byte-order mark stays first: text added at the start goes after it, with
// either choice of line breaks.
TEST(ApplyCriterion, Utf8MarkStaysFirst) {
    const std::string mark(kUtf8Mark);
    const struct {
        CriterionKind kind;
        LineBreaks lineBreaks;
        std::string content, result;  // "=": unchanged
    } cases[] = {
        {CriterionKind::AddToFileStart, LineBreaks::CrLf, mark + "a\r\n", mark + "#\r\na\r\n"},
        {CriterionKind::AddToFileStart, LineBreaks::File, mark + "a\n", mark + "#\na\n"},
        {CriterionKind::AddToFileStart, LineBreaks::CrLf, mark, mark + "#\r\n"},
        {CriterionKind::AddToFileEnd, LineBreaks::CrLf, mark + "a", mark + "a\r\n#"},
        {CriterionKind::AddToLineStart, LineBreaks::CrLf, mark + "a\nb", mark + "#a\r\n#b\r\n"},
        {CriterionKind::AddToLineStart, LineBreaks::File, mark + "a\nb", mark + "#a\n#b"},
        {CriterionKind::AddToLineEnd, LineBreaks::CrLf, mark + "a", mark + "a#\r\n"},
        {CriterionKind::AddToLineStart, LineBreaks::CrLf, mark, "="},  // a mark alone has no line
        // A mark that is not first is text like any other.
        {CriterionKind::AddToFileStart, LineBreaks::CrLf, "a" + mark, "#\r\na" + mark},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        CByteBuffer out;
        out.Assign("untouched");
        const CriterionResult result = ApplyCriterion({c.kind, "#", ""}, c.content, out, c.lineBreaks);
        EXPECT_EQ(result, c.result == "=" ? CriterionResult::Unchanged : CriterionResult::Changed);
        EXPECT_EQ(out.view(), c.result == "=" ? std::string("untouched") : c.result);
    }
}

// ASCII text as UTF-16 code units in one byte order, after its byte-order mark.
std::string Utf16(std::string_view ascii, bool bigEndian, bool withMark = true) {
    std::string out = withMark ? (bigEndian ? "\xFE\xFF" : "\xFF\xFE") : "";
    for (const char c : ascii) {
        if (bigEndian) out += '\0';
        out += c;
        if (!bigEndian) out += '\0';
    }
    return out;
}

// UTF-16 text with its mark, in both byte orders: every criterion, both choices of line
// breaks. Texts come in the code page (UTF-8 here) and are written as UTF-16.
TEST(ApplyCriterion, Utf16TextWithItsMark) {
    const CCodePage utf8 = CCodePage::Utf8();
    const struct {
        const char* name;
        CriterionKind kind;
        std::string text, replacement;
        LineBreaks lineBreaks;
        std::string content, result;  // ASCII, written as UTF-16; "=": unchanged
    } cases[] = {
        {"replace", CriterionKind::Replace, "b", "xy", LineBreaks::CrLf, "ab\r\nb", "axy\r\nxy"},
        {"replace a line break", CriterionKind::Replace, "\r\n", "|", LineBreaks::CrLf, "a\r\nb\nc",
         "a|b\nc"},
        {"replace a line break, the file's own", CriterionKind::Replace, "a\r\n", "a\r\n-\r\n",
         LineBreaks::File, "a\nb", "a\n-\nb"},
        {"no match", CriterionKind::Replace, "z", "y", LineBreaks::CrLf, "ab", "="},
        {"line start", CriterionKind::AddToLineStart, ">", "", LineBreaks::CrLf, "a\nb",
         ">a\r\n>b\r\n"},
        {"line end", CriterionKind::AddToLineEnd, "x\r\ny", "", LineBreaks::CrLf, "a\r\n",
         "ax\r\r\ny\r\n"},
        {"line end, the file's own", CriterionKind::AddToLineEnd, "x\r\ny", "", LineBreaks::File,
         "a\nb\r\nc", "ax\ny\nbx\ny\r\ncx\ny"},
        {"file start", CriterionKind::AddToFileStart, "#", "", LineBreaks::CrLf, "a\nb", "#\r\na\nb"},
        {"file start, the file's own", CriterionKind::AddToFileStart, "#", "", LineBreaks::File,
         "a\nb", "#\na\nb"},
        {"file end", CriterionKind::AddToFileEnd, "#", "", LineBreaks::CrLf, "a\n", "a\n\r\n#"},
        {"file end, the file's own", CriterionKind::AddToFileEnd, "#", "", LineBreaks::File,
         "a\r\n", "a\r\n#\r\n"},
        {"file end, the file's own, no final line break", CriterionKind::AddToFileEnd, "#", "",
         LineBreaks::File, "a\r\nb", "a\r\nb\r\n#"},
        {"mark alone: file end, the file's own", CriterionKind::AddToFileEnd, "#", "",
         LineBreaks::File, "", "#"},
        {"mark alone: file end, CR LF", CriterionKind::AddToFileEnd, "#", "", LineBreaks::CrLf, "",
         "\r\n#"},
        {"replaced by itself", CriterionKind::Replace, "a", "a", LineBreaks::File, "a\n", "="},
        {"mark alone: no line", CriterionKind::AddToLineEnd, ";", "", LineBreaks::CrLf, "", "="},
        {"mark alone: file start", CriterionKind::AddToFileStart, "#", "", LineBreaks::File, "",
         "#\n"},
    };
    for (const bool bigEndian : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (bigEndian ? ", big-endian" : ", little-endian"));
            const std::string content = Utf16(c.content, bigEndian);
            CByteBuffer out;
            out.Assign("untouched");
            const CriterionResult result = ApplyCriterion({c.kind, c.text, c.replacement}, content,
                                                          out, c.lineBreaks, utf8);
            if (c.result == "=") {
                EXPECT_EQ(result, CriterionResult::Unchanged);
                EXPECT_EQ(out.view(), "untouched");
            } else {
                EXPECT_EQ(result, CriterionResult::Changed);
                EXPECT_EQ(out.view(), Utf16(c.result, bigEndian));
            }
        }
    }
}

// Matches and line ends count only at whole code units after the mark.
TEST(ApplyCriterion, Utf16MatchesAndLineEndsAtWholeCodeUnits) {
    const CCodePage utf8 = CCodePage::Utf8();
    CByteBuffer out;
    // Little-endian units U+4241 U+4300, then "B": the bytes of "B" (42 00) stand first
    // across the two units, and only the third unit is an occurrence.
    const std::string le = std::string("\xFF\xFE\x41\x42\x00\x43\x42\x00", 8);
    ASSERT_EQ(ApplyCriterion({CriterionKind::Replace, "B", "C"}, le, out, LineBreaks::CrLf, utf8),
              CriterionResult::Changed);
    EXPECT_EQ(out.view(), std::string("\xFF\xFE\x41\x42\x00\x43\x43\x00", 8));
    const std::string be = std::string("\xFE\xFF\x41\x00\x42\x43", 6);  // U+4100 U+4243
    EXPECT_EQ(ApplyCriterion({CriterionKind::Replace, "B", "C"}, be, out, LineBreaks::CrLf, utf8),
              CriterionResult::Unchanged);
    // The unit U+0A0D holds the bytes of CR and LF but is no line end; the mark is never
    // matched.
    const std::string odd = std::string("\xFF\xFE\x0D\x0A", 4) + Utf16("x", false, false);
    ASSERT_EQ(ApplyCriterion({CriterionKind::AddToLineEnd, ";", ""}, odd, out, LineBreaks::CrLf, utf8),
              CriterionResult::Changed);
    EXPECT_EQ(out.view(), std::string("\xFF\xFE\x0D\x0A", 4) + Utf16("x;\r\n", false, false));
    EXPECT_EQ(ApplyCriterion({CriterionKind::Replace, "\xEF\xBB\xBF", "-"}, Utf16("a", false), out,
                             LineBreaks::CrLf, utf8),
              CriterionResult::Unchanged);
    // A text beyond ASCII is converted: é is U+00E9.
    ASSERT_EQ(ApplyCriterion({CriterionKind::Replace, "\xC3\xA9", "e"},
                             std::string("\xFE\xFF\x00\xE9", 4), out, LineBreaks::CrLf, utf8),
              CriterionResult::Changed);
    EXPECT_EQ(out.view(), std::string("\xFE\xFF\x00\x65", 4));
}

// A text that is not valid in the code page has no UTF-16 form; other content takes it
// as bytes.
TEST(ApplyCriterion, Utf16AndATextThatCannotBeConverted) {
    const CCodePage utf8 = CCodePage::Utf8();
    CByteBuffer out;
    for (const CriterionKind kind : {CriterionKind::Replace, CriterionKind::AddToLineStart,
                                     CriterionKind::AddToFileEnd}) {
        SCOPED_TRACE(static_cast<unsigned>(kind));
        EXPECT_EQ(ApplyCriterion({kind, "a\xFF", ""}, Utf16("a", false), out, LineBreaks::CrLf, utf8),
                  CriterionResult::Unconvertible);
    }
    EXPECT_EQ(ApplyCriterion({CriterionKind::Replace, "a", "\xFF"}, Utf16("a", true), out,
                             LineBreaks::CrLf, utf8),
              CriterionResult::Unconvertible);
    EXPECT_EQ(ApplyCriterion({CriterionKind::Replace, "a", "\xFF"}, "a", out, LineBreaks::CrLf, utf8),
              CriterionResult::Changed);
}

TEST(IsBinaryContent, Utf16OnlyWithItsMarkAndWholeCodeUnits) {
    const struct {
        const char* name;
        std::string content;
        bool binary;
    } cases[] = {
        {"UTF-16 LE with its mark", Utf16("ab", false), false},
        {"UTF-16 BE with its mark", Utf16("ab", true), false},
        {"UTF-16 without a mark", Utf16("ab", false, false), true},
        {"UTF-32 LE mark", std::string("\xFF\xFE\0\0a\0\0\0", 8), true},
        {"mark and an odd byte", std::string("\xFF\xFE" "a\0b", 5), true},
        {"NUL after text", std::string("a\0", 2), true},
        {"plain text", "ab", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsBinaryContent(c.content), c.binary);
    }
}

// A large content is looked at in two halves at once: a NUL in either one counts.
TEST(IsBinaryContent, LargeContentInEitherHalf) {
    constexpr std::size_t kSize = std::size_t{17} << 20;
    for (const std::size_t at : {std::size_t{0}, kSize / 2 - 1, kSize / 2, kSize - 1, kSize}) {
        std::string content(kSize, 'a');
        if (at < kSize) content[at] = '\0';
        EXPECT_EQ(IsBinaryContent(content), at < kSize) << at;
    }
}

}  // namespace
}  // namespace qf
