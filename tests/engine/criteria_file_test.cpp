/*
 * Checks the text form of a list of edit criteria in both directions: FormatCriteriaList turns
 * criteria into text, and ParseCriteriaList turns text back into criteria or into an error that
 * names a line. Some tests feed formatted text straight back to the parser; others compare one
 * direction with literal text, so a mistake that both directions share still shows. The refusal
 * tables expect an exact message together with an empty list. The last two tests go through the
 * disk with WriteCriteriaFile and ReadCriteriaFile, inside a temporary folder.
 */
#include "engine/criteria_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace qf {
namespace {

using test::CTempFolder;
using test::ReadFile;

// The options are left out of the braces, so they take their defaults, which the format writes as
// a bare "replace".
EditCriterion Replace(std::string text, std::string with) {
    return {CriterionKind::Replace, std::move(text), std::move(with)};
}
// An addition has one text; the empty replacement has to match what the parser leaves there,
// because the tests compare whole criteria.
EditCriterion Add(CriterionKind kind, std::string text) { return {kind, std::move(text), {}}; }

// Every byte of every text comes back, whatever the text holds.
TEST(CriteriaFile, AwkwardTextsRoundTripByteForByte) {
    // Holds the bytes 1 to 255 in order, so tab, LF, CR, 0x05 and backslash stand among ordinary
    // bytes. NUL has its own case below. The counter is an int because an unsigned char would wrap
    // before reaching 256 and the loop would not end.
    std::string everyByte;
    for (int b = 1; b < 256; ++b) everyByte += static_cast<char>(b);
    // Two spellings in the table matter. A text with NUL is built with an explicit length, since a
    // plain literal would stop at the NUL. "a\x05" "b" is split in two because a hex escape takes
    // as many hex digits as follow, and b is one.
    const struct {
        const char* name;
        EditCriterion criterion;
    } cases[] = {
        {"CR LF pairs", Replace("a\r\nb", "c\r\n\r\nd")},
        {"lone LF and lone CR", Replace("\n", "\r")},
        {"tabs", Replace("\tx\t", "\t")},
        {"the list separator 0x05", Replace("a\x05" "b", "\x05")},
        {"NUL", Replace(std::string("a\0b", 3), std::string(1, '\0'))},
        {"backslashes and escape look-alikes", Replace("\\", "\\t\\x41\\\\n")},
        {"bytes that are not UTF-8", Replace("caf\xE9", "\xFF\xFE\xC3")},
        {"overlong and surrogate UTF-8", Replace("\xC0\xAF", "\xED\xA0\x80")},
        {"well-formed UTF-8", Replace("\xC3\xA9t\xC3\xA9", "\xF0\x9F\x98\x80")},
        {"trailing and leading spaces", Replace(" a  ", "  ")},
        {"empty replacement", Replace("abc", "")},
        {"a lone #", Replace("#", "# not a comment")},
        {"the word end", Replace("end", "end")},
        {"DEL and ESC", Add(CriterionKind::AddToLineStart, "\x7F\x1B[0m")},
        {"every byte", Replace(everyByte, everyByte)},
        {"line end", Add(CriterionKind::AddToLineEnd, ";\r")},
        {"file start", Add(CriterionKind::AddToFileStart, "<!-- \t -->\r\n")},
        {"file end", Add(CriterionKind::AddToFileEnd, "\r\nEND \\ ")},
    };
    std::vector<EditCriterion> all;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A list of one ties a failure to its named case; the joined list further down then shows
        // that no text spills into its neighbour's line.
        const std::vector<EditCriterion> one = {c.criterion};
        const CCriteriaFileRead read = ParseCriteriaList(FormatCriteriaList(one));
        ASSERT_TRUE(read.bOk) << read.ErrorText();
        EXPECT_EQ(read.criteria, one);
        all.push_back(c.criterion);
    }
    // And all of them in one list, in order.
    const CCriteriaFileRead read = ParseCriteriaList(FormatCriteriaList(all));
    ASSERT_TRUE(read.bOk) << read.ErrorText();
    EXPECT_EQ(read.criteria, all);
}

// The file is text a person can read: printable and UTF-8 as they are, the rest
// escaped, one criterion a line.
TEST(CriteriaFile, WrittenTextIsReadableLines) {
    // Covers the five kinds and the ways a byte can be written: as it is, as a short escape such
    // as \t, or as \x with two digits.
    const std::vector<EditCriterion> list = {
        Replace("colour", "color"),
        Replace("a\tb\\", "\xC3\xA9\r\n"),
        Add(CriterionKind::AddToLineStart, "> "),
        Add(CriterionKind::AddToLineEnd, "\x05\x7F\xE9"),
        Add(CriterionKind::AddToFileStart, "top"),
        Add(CriterionKind::AddToFileEnd, std::string("\0", 1)),
        Replace("gone", ""),
    };
    // The added text "> " comes out as >\x20, so its trailing space stays visible. The two bytes
    // C3 A9 are well-formed UTF-8 and stay raw, while a lone E9 becomes \xe9. The line for "gone"
    // keeps its second tab although nothing follows it: without that tab the parser refuses the
    // line.
    EXPECT_EQ(FormatCriteriaList(list),
              "quillforge-criteria 1\n"
              "replace\tcolour\tcolor\n"
              "replace\ta\\tb\\\\\t\xC3\xA9\\r\\n\n"
              "line-start\t>\\x20\n"
              "line-end\t\\x05\\x7f\\xe9\n"
              "file-start\ttop\n"
              "file-end\t\\x00\n"
              "replace\tgone\t\n"
              "end\n");
    // An empty list still gets its header and end line, which sets it apart from a file that was
    // cut short.
    EXPECT_EQ(FormatCriteriaList({}), "quillforge-criteria 1\nend\n");
}

// The three flags are regex, case-sensitive and whole word, in that order. The middle one works
// the other way round from its word in the file: false writes "any-case", true writes nothing. So
// {true, true, false} becomes "replace regex".
EditCriterion WithOptions(std::string text, std::string with, CMatchOptions options) {
    return {CriterionKind::Replace, std::move(text), std::move(with), options};
}

// A list with options is written as version 2, the options as words after "replace";
// it reads back to the same criteria.
TEST(CriteriaFile, OptionsAreWrittenAsVersionTwo) {
    // One criterion with options is enough to make the whole list version 2; the plain replacement
    // and the addition in it are still written as in version 1.
    const std::vector<EditCriterion> list = {
        Replace("a.b", "c"),
        WithOptions("colou?r", "color", {true, true, false}),
        WithOptions("todo", "TODO", {false, false, true}),
        WithOptions("(\\w+)@(\\w+)", "$2 at $1", {true, false, true}),
        Add(CriterionKind::AddToLineStart, "> "),
    };
    const std::string text = FormatCriteriaList(list);
    // Option words come in the fixed order regex, any-case, word. Patterns are escaped like other
    // texts, so \w is stored with two backslashes, while the spaces inside "$2 at $1" stay as they
    // are.
    EXPECT_EQ(text,
              "quillforge-criteria 2\n"
              "replace\ta.b\tc\n"
              "replace regex\tcolou?r\tcolor\n"
              "replace any-case word\ttodo\tTODO\n"
              "replace regex any-case word\t(\\\\w+)@(\\\\w+)\t$2 at $1\n"
              "line-start\t>\\x20\n"
              "end\n");
    const CCriteriaFileRead read = ParseCriteriaList(text);
    ASSERT_TRUE(read.bOk) << read.ErrorText();
    EXPECT_EQ(read.criteria, list);

    // Without any option, the list is version 1 byte for byte; version 2 reads it too.
    const std::vector<EditCriterion> plain = {Replace("a", "b")};
    EXPECT_EQ(FormatCriteriaList(plain), "quillforge-criteria 1\nreplace\ta\tb\nend\n");
    // Written by hand with two spaces before the option and one after it: extra spaces around
    // option words are accepted.
    const CCriteriaFileRead two = ParseCriteriaList("quillforge-criteria 2\nreplace  word \ta\tb\nend\n");
    ASSERT_TRUE(two.bOk) << two.ErrorText();
    // "any-case" is absent, so the middle flag is true: {false, true, true}.
    EXPECT_EQ(two.criteria, (std::vector<EditCriterion>{WithOptions("a", "b", {false, true, true})}));
}

TEST(CriteriaFile, BadPatternsAndOptionsAreRefusedWithTheirLine) {
    const struct {
        const char* name;
        std::string text, error;
    } cases[] = {
        {"invalid pattern", "quillforge-criteria 2\nreplace\ta\tb\nreplace regex\t(a\tb\nend\n",
         "line 3: The pattern is not valid at character 1: missing ): (a"},
        {"unknown group", "quillforge-criteria 2\nreplace regex\t(a)\t${x}\nend\n",
         "line 2: The replacement is not valid at character 1: the pattern has no group ${x}"},
        {"unknown option", "quillforge-criteria 2\nreplace regexp\ta\tb\nend\n",
         "line 2: unknown option \"regexp\" (known: regex, any-case, word)"},
        {"options on an addition", "quillforge-criteria 2\nline-end word\t;\nend\n",
         "line 2: line-end takes no options"},
        {"options in version 1", "quillforge-criteria 1\nreplace regex\ta\tb\nend\n",
         "line 2: unknown kind \"replace regex\" (known: replace, line-start, line-end, "
         "file-start, file-end)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CCriteriaFileRead read = ParseCriteriaList(c.text);
        EXPECT_FALSE(read.bOk);
        EXPECT_TRUE(read.criteria.empty());
        EXPECT_EQ(read.ErrorText(), c.error);
    }
}

// What a person editing the file by hand may write, and what it means.
TEST(CriteriaFile, HandEditedFileIsRead) {
    // Accepts a byte order mark, CR LF line ends, comments, blank lines, hex digits in either
    // case, raw bytes the writer would escape, and a last line without a line end.
    const CCriteriaFileRead read = ParseCriteriaList(
        "\xEF\xBB\xBFquillforge-criteria 1\r\n"
        "# lower case first\r\n"
        "\r\n"
        "replace\tA\\x4A\tb\\x4a\r\n"
        "line-end\t\x05raw \xE9\r\n"
        "end");
    ASSERT_TRUE(read.bOk) << read.ErrorText();
    // \x4A and \x4a both give J, so the texts are AJ and bJ. The CR before each LF belongs to the
    // line end and must not show up in the added text.
    EXPECT_EQ(read.criteria, (std::vector<EditCriterion>{
                                 Replace("AJ", "bJ"), Add(CriterionKind::AddToLineEnd, "\x05raw \xE9")}));
}

TEST(CriteriaFile, DamagedFilesAreRefusedWithTheirLine) {
    const struct {
        const char* name;
        std::string text;
        std::string error;
    } cases[] = {
        {"empty file", "", "line 1: not a criteria list: the first line must be \"quillforge-criteria 1\""},
        {"another format", "REGEDIT4\nreplace\ta\tb\nend\n",
         "line 1: not a criteria list: the first line must be \"quillforge-criteria 1\""},
        {"a later version", "quillforge-criteria 3\nend\n",
         "line 1: version \"3\" of the criteria list format is not known here (this program "
         "reads versions 1 and 2)"},
        {"unknown kind", "quillforge-criteria 1\nreplace\ta\tb\nprepend\tx\nend\n",
         "line 3: unknown kind \"prepend\" (known: replace, line-start, line-end, file-start, "
         "file-end)"},
        {"kind in capitals", "quillforge-criteria 1\nReplace\ta\tb\nend\n",
         "line 2: unknown kind \"Replace\" (known: replace, line-start, line-end, file-start, "
         "file-end)"},
        {"replace without its replacement", "quillforge-criteria 1\nreplace\ta\nend\n",
         "line 2: replace takes a text and a replacement, each after a tab (a tab inside a "
         "text is written \\t)"},
        {"addition with a raw tab", "quillforge-criteria 1\n\n# x\nline-start\ta\tb\nend\n",
         "line 4: line-start takes one text after a tab (a tab inside a text is written \\t)"},
        {"spaces for the tab", "quillforge-criteria 1\nfile-end    x\nend\n",
         "line 2: unknown kind \"file-end    x\" (known: replace, line-start, line-end, "
         "file-start, file-end)"},
        {"unknown escape", "quillforge-criteria 1\nreplace\tC:\\dir\tx\nend\n",
         "line 2: unknown escape \\d (a backslash is written \\\\)"},
        {"short hex escape", "quillforge-criteria 1\nline-end\t\\x5\nend\n",
         "line 2: \\x must be followed by two hex digits"},
        {"hex escape that is not hex", "quillforge-criteria 1\nline-end\t\\xg0\nend\n",
         "line 2: \\x must be followed by two hex digits"},
        {"backslash at the end", "quillforge-criteria 1\nreplace\ta\tb\\\nend\n",
         "line 2: a backslash ends a text: write a backslash as \\\\"},
        {"raw CR in a text", "quillforge-criteria 1\nreplace\ta\rb\tc\nend\n",
         "line 2: a carriage return stands in a text: write it as \\r"},
        {"empty search text", "quillforge-criteria 1\nreplace\t\tb\nend\n",
         "line 2: You must have a string to Replace"},
        {"empty added text", "quillforge-criteria 1\nfile-start\t\nend\n",
         "line 2: You must have a string to add"},
        {"cut after a whole line", "quillforge-criteria 1\nreplace\ta\tb\n",
         "line 3: the end line is missing: the file is cut short, or was not saved whole"},
        {"cut inside a line", "quillforge-criteria 1\nreplace\ta\tb\nline-st",
         "line 3: unknown kind \"line-st\" (known: replace, line-start, line-end, file-start, "
         "file-end)"},
        {"cut inside the end line", "quillforge-criteria 1\nreplace\ta\tb\nen",
         "line 3: unknown kind \"en\" (known: replace, line-start, line-end, file-start, "
         "file-end)"},
        {"header alone", "quillforge-criteria 1\n",
         "line 2: the end line is missing: the file is cut short, or was not saved whole"},
        {"control bytes and a long word are shown escaped and cut",
         "quillforge-criteria 1\n\x1b[2Jreplace-every-word-of-the-text-and-more-and-more\ta\tb\nend\n",
         "line 2: unknown kind \"\\x1b[2Jreplace-every-word-of-the-text-and-m...\" (known: "
         "replace, line-start, line-end, file-start, file-end)"},
        {"a line after the end", "quillforge-criteria 1\nend\n\nreplace\ta\tb\n",
         "line 4: a line follows the end line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CCriteriaFileRead read = ParseCriteriaList(c.text);
        EXPECT_FALSE(read.bOk);
        EXPECT_EQ(read.ErrorText(), c.error);
        EXPECT_TRUE(read.criteria.empty());
    }
}

TEST(CriteriaFile, SavedFileOpensAsTheSameList) {
    CTempFolder temp;
    const std::vector<EditCriterion> list = {Replace("a\x05\r\n", "\xFF"),
                                             Add(CriterionKind::AddToFileEnd, "END")};
    std::string reason;
    ASSERT_TRUE(WriteCriteriaFile(temp / "list.qfc", list, reason)) << reason;
    // Compares the bytes on disk with the formatted text, so any translation of line ends while
    // saving would show.
    EXPECT_EQ(ReadFile(temp / "list.qfc"), FormatCriteriaList(list));
    const CCriteriaFileRead read = ReadCriteriaFile(temp / "list.qfc");
    ASSERT_TRUE(read.bOk) << read.ErrorText();
    EXPECT_EQ(read.criteria, list);

    // Saving again over it replaces it whole.
    ASSERT_TRUE(WriteCriteriaFile(temp / "list.qfc", {}, reason)) << reason;
    // The new content is shorter than the old, so a save that did not shorten the file would leave
    // old lines behind the end line.
    EXPECT_EQ(ReadFile(temp / "list.qfc"), "quillforge-criteria 1\nend\n");
}

TEST(CriteriaFile, FilesThatCannotBeReadOrWrittenAreTold) {
    CTempFolder temp;
    // These errors carry no line number, because reading fails before there is any text to parse.
    EXPECT_EQ(ReadCriteriaFile(temp / "missing").ErrorText(), "no such file");
    EXPECT_EQ(ReadCriteriaFile(temp.path()).ErrorText(), "not a readable file");

    std::string reason;
    // Missing parent folders are not created; the save fails and gives its reason.
    EXPECT_FALSE(WriteCriteriaFile(temp / "no/such/folder/list.qfc", {}, reason));
    EXPECT_EQ(reason, "it could not be written");
    // A folder in the way of the file: the folder stays as it was.
    test::MakeFolder(temp / "taken");
    EXPECT_FALSE(WriteCriteriaFile(temp / "taken", {}, reason));
    EXPECT_EQ(reason, "it could not be written");
    // The failed save alone would not prove this: the mode shows that a folder still stands at
    // that path.
    EXPECT_TRUE(S_ISDIR(test::StatOf(temp / "taken").st_mode));
}

}  // namespace
}  // namespace qf
