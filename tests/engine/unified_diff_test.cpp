#include "engine/unified_diff.h"

#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/paths.h"

namespace qf {
namespace {

struct DiffCase {
    const char* name;
    std::string former;
    std::string fresh;
    std::string hunks;  // the diff after its two header lines; empty: no diff at all
};

const std::string kTen = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n";

TEST(UnifiedDiff, Hunks) {
    const DiffCase cases[] = {
        {"equal", "a\nb\n", "a\nb\n", ""},
        {"one line changed, context on both sides", kTen, "1\n2\n3\n4\nfive\n6\n7\n8\n9\n10\n",
         "@@ -2,7 +2,7 @@\n 2\n 3\n 4\n-5\n+five\n 6\n 7\n 8\n"},
        {"changes far apart make two hunks", kTen, "one\n2\n3\n4\n5\n6\n7\n8\n9\nten\n",
         "@@ -1,4 +1,4 @@\n-1\n+one\n 2\n 3\n 4\n@@ -7,4 +7,4 @@\n 7\n 8\n 9\n-10\n+ten\n"},
        {"changes near each other share a hunk", kTen, "1\nB\n3\n4\n5\n6\n7\nH\n9\n10\n",
         "@@ -1,10 +1,10 @@\n 1\n-2\n+B\n 3\n 4\n 5\n 6\n 7\n-8\n+H\n 9\n 10\n"},
        {"lines inserted", "a\nb\n", "a\nnew\nb\n", "@@ -1,2 +1,3 @@\n a\n+new\n b\n"},
        {"lines deleted", "a\ngone\nb\n", "a\nb\n", "@@ -1,3 +1,2 @@\n a\n-gone\n b\n"},
        {"from empty", "", "x\r\n", "@@ -0,0 +1 @@\n+x\r\n"},
        {"to empty", "x\n", "", "@@ -1 +0,0 @@\n-x\n"},
        {"no line end at the end", "a", "a\n", "@@ -1 +1 @@\n-a\n\\ No newline at end of file\n+a\n"},
        {"every line changed", "a\nb\n", "> a\r\n> b\r\n",
         "@@ -1,2 +1,2 @@\n-a\n-b\n+> a\r\n+> b\r\n"},
    };
    for (const DiffCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        AppendUnifiedDiff("dir/f.txt", c.former, c.fresh, out);
        EXPECT_EQ(out, c.hunks.empty() ? "" : "--- a/dir/f.txt\n+++ b/dir/f.txt\n" + c.hunks);
    }
}

// UTF-16 text is shown decoded, headed by a line that says so; any other content as its
// bytes.
TEST(UnifiedDiff, Utf16FilesShowTheirDecodedText) {
    std::string out;
    AppendFileDiff("f.txt", std::string("\xFF\xFE" "a\0\n\0", 6),
                   std::string("\xFF\xFE" "b\0\r\0\n\0", 8), out);
    EXPECT_EQ(out, "The file below is UTF-16LE text; its lines are shown decoded.\n"
                   "--- a/f.txt\n+++ b/f.txt\n@@ -1 +1 @@\n-a\n+b\r\n");
    out.clear();
    AppendFileDiff("f.txt", std::string("\xFE\xFF\0a", 4), std::string("\xFE\xFF\0a\0;", 6), out);
    EXPECT_EQ(out, "The file below is UTF-16BE text; its lines are shown decoded.\n"
                   "--- a/f.txt\n+++ b/f.txt\n@@ -1 +1 @@\n-a\n\\ No newline at end of file\n"
                   "+a;\n\\ No newline at end of file\n");
    out.clear();
    AppendFileDiff("f.txt", std::string("\xFF\xFE" "a\0", 4), std::string("\xFF\xFE" "a\0", 4), out);
    EXPECT_EQ(out, "");
    EXPECT_FALSE(IsDecodedFileDiff(out));
    AppendFileDiff("f.txt", std::string("\xFE\xFF\0a", 4), std::string("\xFE\xFF\0b", 4), out);
    EXPECT_TRUE(IsDecodedFileDiff(out));
    out.clear();
    AppendFileDiff("f.txt", "\xFF\xFE" "a", "\xFF\xFE" "b", out);  // odd length: bytes
    EXPECT_FALSE(IsDecodedFileDiff(out));
    EXPECT_EQ(out, "--- a/f.txt\n+++ b/f.txt\n@@ -1 +1 @@\n-\xFF\xFE" "a\n\\ No newline at end of "
                   "file\n+\xFF\xFE" "b\n\\ No newline at end of file\n");
}

// Names as git writes them: quoted with C escapes where they hold a quote, a
// backslash, a control character or a byte above 0x7F; a tab after a name with a space.
TEST(UnifiedDiff, HeaderNames) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain/name.txt", "--- a/plain/name.txt\n+++ b/plain/name.txt\n"},
        {"with space.txt", "--- a/with space.txt\t\n+++ b/with space.txt\t\n"},
        {"tab\there", "--- \"a/tab\\there\"\n+++ \"b/tab\\there\"\n"},
        {"caf\xc3\xa9 \x7f", "--- \"a/caf\\303\\251 \\177\"\n+++ \"b/caf\\303\\251 \\177\"\n"},
        // On Windows a backslash separates names, as "/" does.
        BackslashSeparates()
            ? std::pair<std::string, std::string>{"q\"b\\\r\n\x01", "--- \"a/q\\\"b/\\r\\n\\001\"\n+++ \"b/q\\\"b/\\r\\n\\001\"\n"}
            : std::pair<std::string, std::string>{"q\"b\\\r\n\x01", "--- \"a/q\\\"b\\\\\\r\\n\\001\"\n+++ \"b/q\\\"b\\\\\\r\\n\\001\"\n"},
        {"/abs/path", "--- a/abs/path\n+++ b/abs/path\n"},
        // "./" parts and doubled "/" are left out, as find and fd print paths.
        {"./12/debug/vector", "--- a/12/debug/vector\n+++ b/12/debug/vector\n"},
        {".//a/./b//c.txt", "--- a/a/b/c.txt\n+++ b/a/b/c.txt\n"},
        {"//abs//x", "--- a/abs/x\n+++ b/abs/x\n"},
        {"../up/./x", "--- a/../up/x\n+++ b/../up/x\n"},
        {"./with space", "--- a/with space\t\n+++ b/with space\t\n"},
    };
    for (const auto& [name, header] : cases) {
        SCOPED_TRACE(name);
        std::string out;
        AppendUnifiedDiff(name, "x\n", "y\n", out);
        EXPECT_EQ(out, header + "@@ -1 +1 @@\n-x\n+y\n");
    }
}

// A file is named from the outermost folder of the run that holds it, else as it stands.
TEST(UnifiedDiff, DiffNameIsThePathFromTheOutermostBase) {
    const std::vector<std::string> bases = {"/w/sub/", "/w/", "/other/"};
    const std::pair<const char*, const char*> cases[] = {
        {"/w/sub/a.txt", "sub/a.txt"},   // under two bases: from the shorter
        {"/w/b.txt", "b.txt"},
        {"/other/c.txt", "c.txt"},
        {"/wide/d.txt", "/wide/d.txt"},  // "/w" without its "/" is no base of it
        {"rel/e.txt", "rel/e.txt"},
    };
    for (const auto& [path, name] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(DiffName(path, bases), name);
    }
    EXPECT_EQ(DiffName("/w/b.txt", {}), "/w/b.txt");
}

// Beyond the look-ahead nothing matches: the diff still turns the one into the other.
TEST(UnifiedDiff, LongRunsOfChangedLinesStayCorrect) {
    std::string former, fresh, expected;
    for (int i = 0; i < 200; ++i) {
        former += "old " + std::to_string(i) + "\n";
        fresh += "new " + std::to_string(i) + "\n";
    }
    std::string out;
    AppendUnifiedDiff("f", former, fresh, out);
    // Rebuild both sides from the diff's lines.
    std::string minus, plus;
    for (std::size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = out.substr(at, end - at + 1);
        if (line.starts_with("---") || line.starts_with("+++") || line.starts_with("@@")) continue;
        if (line[0] == '-' || line[0] == ' ') minus += line.substr(1);
        if (line[0] == '+' || line[0] == ' ') plus += line.substr(1);
    }
    EXPECT_EQ(minus, former);
    EXPECT_EQ(plus, fresh);
}

}  // namespace
}  // namespace qf
