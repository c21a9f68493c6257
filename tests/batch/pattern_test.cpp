// Patterns, any case and whole words through quillforge-batch: the options apply to the
// --replace options after them, a bad pattern touches nothing, and a pattern run can be
// undone.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/batch/batch_process.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

using test::ReadFile;
using test::RunBatchTool;
using test::WriteFile;

class PatternTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Criteria lists are written to 'temp' itself, beside this folder, so the search never
        // comes across them. The closing slash lets tests add a file name directly.
        dir = temp / "tree/";
        test::MakeFolder(dir);
    }
    // Puts the search in front of the case's own arguments, so the order of the options under test
    // stays as the case wrote it. Every .txt file directly in the tree is edited, and the text's
    // line breaks follow the file's.
    test::CBatchResult Batch(std::vector<std::string> args) {
        args.insert(args.begin(), {"-q", "-f", dir, "-t", "*.txt", "--line-breaks", "file"});
        return RunBatchTool(args);
    }

    // Keeps the runs of one test apart from those of others and of the real user, which is what
    // lets "--runs" be expected empty and a bare "--undo" find this test's run.
    test::CScopedUserFolders folders;
    test::CTempFolder temp;
    std::string dir;
};

TEST_F(PatternTest, OptionsApplyToTheReplacesAfterThem) {
    // Each case gives a different result if an option reaches back or lasts too long. In the
    // first, the plain "a.c" turns "abc a.c" into "abc 1", and the pattern then turns "abc" into
    // "2". In the fifth, "é" counts as a letter, so "caf" is no whole word in "café", and $1
    // brings back the capital "C" that was matched.
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string content, result;
    } cases[] = {
        {"plain, then pattern", {"--replace", "a.c", "1", "-E", "--replace", "a.c", "2"},
         "abc a.c\n", "2 1\n"},
        {"pattern, then plain again", {"-E", "--replace", "x+", "y", "--no-regex", "--replace", "y+", "z"},
         "xxx y+\r\n", "y z\r\n"},
        {"any case, then case again", {"-i", "--replace", "todo", "done", "--match-case", "--replace", "Done", "X"},
         "TODO Done\n", "done X\n"},
        {"whole word, then anywhere", {"-w", "--replace", "foo", "bar", "--no-word", "--replace", "foo", "baz"},
         "foo foobar\n", "bar bazbar\n"},
        {"bundled short options", {"-Eiw", "--replace", "(c)af", "$1", "--line-end", "."},
         "CAF café\n", "C café.\n"},
        {"groups and anchors in CR LF", {"-E", "--replace", "^(\\w+) = (\\w+)$", "$2 = $1"},
         "a = b\r\nc = d\r\n", "b = a\r\nd = c\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case uses the same file, so it is written afresh to remove the result of the case
        // before.
        WriteFile(dir + "a.txt", c.content);
        std::vector<std::string> args = c.args;
        const test::CBatchResult result = Batch(args);
        EXPECT_EQ(result.nExitStatus, 0) << result.err;
        EXPECT_EQ(ReadFile(dir + "a.txt"), c.result);
    }
}

TEST_F(PatternTest, BadPatternTouchesNothing) {
    // Positions count from 1 within the text at fault: in "x(?=y)" the bad group starts at
    // character 2, while "$2" is counted within the replacement. The second case puts a valid
    // replace first, to show that all are checked before any file is edited.
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"-E", "--replace", "(a", "b"},
         "quillforge-batch: --replace: The pattern is not valid at character 1: missing ): (a "
         "(see 'quillforge-batch --help')\n"},
        {{"--replace", "a", "b", "-E", "--replace", "x(?=y)", "z"},
         "quillforge-batch: --replace: The pattern is not valid at character 2: invalid perl "
         "operator: (?= (see 'quillforge-batch --help')\n"},
        {{"-E", "--replace", "(a)", "$2"},
         "quillforge-batch: --replace: The replacement is not valid at character 1: the "
         "pattern has no group $2 (see 'quillforge-batch --help')\n"},
    };
    // Holds an "a", which the valid first replace of the second case would change if it were run
    // before the bad pattern was found.
    WriteFile(dir + "a.txt", "a(a x\n");
    for (const auto& c : cases) {
        // The third argument labels the case: it is the pattern where "-E" comes first, but "b" in
        // the case that starts with a plain replace.
        SCOPED_TRACE(c.args[2]);
        const test::CBatchResult result = Batch(c.args);
        // The status is 2, as for other mistakes in the arguments, and not the 1 of a file that
        // could not be edited.
        EXPECT_EQ(result.nExitStatus, 2);
        EXPECT_EQ(result.err, c.error);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(ReadFile(dir + "a.txt"), "a(a x\n");
    }
    // Nothing was run, so nothing is kept.
    EXPECT_EQ(RunBatchTool({"--runs"}).out, "");
}

TEST_F(PatternTest, CriteriaListCarriesTheOptions) {
    WriteFile(dir + "a.txt", "colour TODO todos\n");
    WriteFile(temp / "good.qfc",
              "quillforge-criteria 2\nreplace regex\tcolou?r\tcolor\nreplace any-case word\ttodo\tdone\nend\n");
    const test::CBatchResult good = Batch({"--edits", temp / "good.qfc"});
    EXPECT_EQ(good.nExitStatus, 0) << good.err;
    EXPECT_EQ(ReadFile(dir + "a.txt"), "color done todos\n");

    WriteFile(temp / "bad.qfc", "quillforge-criteria 2\nreplace\tx\ty\nreplace regex\t(a\tb\nend\n");
    const test::CBatchResult bad = Batch({"--edits", temp / "bad.qfc"});
    EXPECT_EQ(bad.nExitStatus, 2);
    EXPECT_EQ(bad.err, "quillforge-batch: " + (temp / "bad.qfc") +
                           ": line 3: The pattern is not valid at character 1: missing ): (a\n");
    EXPECT_EQ(ReadFile(dir + "a.txt"), "color done todos\n");
}

TEST_F(PatternTest, DryRunDiffShowsPatternEdits) {
    WriteFile(dir + "a.txt", "colour\nflavor\n");
    // The pattern matches both lines, but "colour" becomes "colour" again, so just "flavor" is
    // shown and counted as a change. The braces in ${1} keep the group's number apart from the
    // letters after it. Colour is turned off to keep escape codes out of the comparison.
    const test::CBatchResult result =
        Batch({"-n", "--diff", "--color", "never", "-E", "--replace", "(col|flav)ou?r", "${1}our"});
    EXPECT_EQ(result.nExitStatus, 0) << result.err;
    EXPECT_EQ(result.out,
              "--- a/a.txt\n"
              "+++ b/a.txt\n"
              "@@ -1,2 +1,2 @@\n"
              " colour\n"
              "-flavor\n"
              "+flavour\n"
              "1 change would be made in 1 file\n");
    EXPECT_EQ(ReadFile(dir + "a.txt"), "colour\nflavor\n");
}

// UTF-16 text is matched on its characters; one holding an unpaired surrogate would not
// come back exactly, so it is named and left as it was.
TEST_F(PatternTest, Utf16FileThatDoesNotDecodeIsLeftAndNamed) {
    // The lengths are given because the text is full of zero bytes, at which a plain C string
    // would end. This one is big-endian, with its mark: six characters in 12 bytes.
    const std::string good = std::string("\xFE\xFF", 2) + std::string("\0C\0o\0l\0o\0u\0r", 12);
    // Little-endian, with the unit D800 after "c": the first half of a pair, followed by "o"
    // instead of a second half. It also splits the word, so the pattern has nothing to match here,
    // and the file is refused for its text alone.
    const std::string lone = std::string("\xFF\xFE", 2) + std::string("c\0\x00\xD8o\0l\0o\0u\0r\0", 14);
    WriteFile(dir + "good.txt", good);
    WriteFile(dir + "lone.txt", lone);
    // Given in this order, the report keeps it.
    const test::CBatchResult result =
        RunBatchTool({"-q", "--line-breaks", "file", "--report", "-i", "-E", "--replace", "colou?r",
                      "color", "--", dir + "good.txt", dir + "lone.txt"});
    EXPECT_EQ(result.nExitStatus, 1);
    // The file that failed still counts among the 2 files, though it adds no change.
    EXPECT_EQ(result.out, "Updated\t" + dir + "good.txt\nFailed\t" + dir +
                              "lone.txt\n1 change made in 2 files\n");
    EXPECT_EQ(result.err, "quillforge-batch: " + dir + "lone.txt: it is UTF-16 text holding half of a "
                          "character (an unpaired surrogate), so a criterion with options cannot "
                          "match it and write it back exactly\n");
    // The byte order and the mark are kept. The "c" is small because -i loosens the matching and
    // the replacement is written as given.
    EXPECT_EQ(ReadFile(dir + "good.txt"), std::string("\xFE\xFF", 2) + std::string("\0c\0o\0l\0o\0r", 10));
    EXPECT_EQ(ReadFile(dir + "lone.txt"), lone);
}

TEST_F(PatternTest, StandardInputIsEditedByPatterns) {
    // "-" takes the text from standard input and sends the result to standard output. "^" matches
    // at the start of each line, but not after the last line break, so no stray "> " ends the
    // output.
    const test::CBatchResult result =
        RunBatchTool({"-E", "--replace", "^", "> ", "-"}, "one\r\ntwo\r\n");
    EXPECT_EQ(result.nExitStatus, 0) << result.err;
    EXPECT_EQ(result.out, "> one\r\n> two\r\n");
}

TEST_F(PatternTest, PatternRunIsUndoneAndListed) {
    const std::string lf = "Copyright 2019 Ann\nfoo food\n";
    const std::string crlf = "Copyright 2020 Bob\r\nFOO\r\n";
    // A third form beside LF and CR LF: the same criteria must work on UTF-16 and undo must bring
    // back its exact bytes.
    const std::string utf16 = std::string("\xFF\xFE", 2) + std::string("f\0o\0o\0\n\0", 8);
    WriteFile(dir + "lf.txt", lf);
    WriteFile(dir + "crlf.txt", crlf);
    WriteFile(dir + "utf16.txt", utf16);
    // The hyphen ends the group's number in "$1-2027". By the second replace -E is off again and
    // -i and -w are on, so "FOO" is replaced and "food" is not.
    const test::CBatchResult run = Batch(
        {"-E", "--replace", "Copyright (\\d{4})", "Copyright $1-2027", "-i", "-w", "--no-regex",
         "--replace", "foo", "bar"});
    ASSERT_EQ(run.nExitStatus, 0) << run.err;
    EXPECT_EQ(ReadFile(dir + "lf.txt"), "Copyright 2019-2027 Ann\nbar food\n");
    EXPECT_EQ(ReadFile(dir + "crlf.txt"), "Copyright 2020-2027 Bob\r\nbar\r\n");
    EXPECT_EQ(ReadFile(dir + "utf16.txt"),
              std::string("\xFF\xFE", 2) + std::string("b\0a\0r\0\n\0", 8));

    const test::CBatchResult runs = RunBatchTool({"--runs"});
    // The list writes the criteria with the short options that applied to each and doubles the
    // backslash of "\d". The 3 counts files, not the five replacements made in them.
    EXPECT_NE(runs.out.find("\treplace -E 'Copyright (\\\\d{4})' 'Copyright $1-2027'; "
                            "replace -i -w 'foo' 'bar'\t3\t"),
              std::string::npos)
        << runs.out;

    // Without an id the newest run is undone. "FOO" and "foo" both became "bar", so putting the
    // files back takes more than swapping the two texts.
    const test::CBatchResult undo = RunBatchTool({"-q", "--undo"});
    EXPECT_EQ(undo.nExitStatus, 0) << undo.err;
    EXPECT_EQ(ReadFile(dir + "lf.txt"), lf);
    EXPECT_EQ(ReadFile(dir + "crlf.txt"), crlf);
    EXPECT_EQ(ReadFile(dir + "utf16.txt"), utf16);
    // The undo is undone in turn, by the criteria the run kept.
    ASSERT_EQ(RunBatchTool({"-q", "--undo"}).nExitStatus, 0);
    // The newest run was by then the undo itself, so undoing it brings the edited text back.
    EXPECT_EQ(ReadFile(dir + "lf.txt"), "Copyright 2019-2027 Ann\nbar food\n");
    EXPECT_EQ(ReadFile(dir + "crlf.txt"), "Copyright 2020-2027 Bob\r\nbar\r\n");
}

}  // namespace
}  // namespace qf
