/*
 * Drives one edit session directly, without the job or the host, and checks each call three ways:
 * the returned status, the bytes left on disk and the messages the fixture's callback recorded.
 * Status and message are separate channels. A replacement answers NotFound or ReadOnly without a
 * message, while the failures that do raise one come back as Unchanged, so only the message sets
 * them apart from a file with nothing to edit. The recorded messages pile up within a test, and
 * session settings such as line breaks and size limit stay in force for later calls.
 */
#include "engine/file_edits.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/code_page.h"
#include "platform/exclusive_file.h"
#include "tests/engine/edit_session_fixture.h"
#include "tests/support/file_facts.h"

namespace qf {
namespace {

using test::EditSessionTest;
using Status = FileEditStatus;

TEST_F(EditSessionTest, ReplaceRewritesOnlyWhenSomethingMatched) {
    const std::string path = File("page.htm", "<b>old</b> old");
    EXPECT_EQ(session.ReplaceInFile(path, "old", "newer"), Status::Updated);
    EXPECT_EQ(test::ReadFile(path), "<b>newer</b> newer");

    // Nothing to replace: the file is not written, so its modification time stays.
    const auto longAgo = std::filesystem::last_write_time(path) - std::chrono::hours(24 * 365);
    // A year back is far beyond the resolution of file times, so even a rewrite with identical
    // bytes would show as a changed time.
    std::filesystem::last_write_time(path, longAgo);
    EXPECT_EQ(session.ReplaceInFile(path, "absent", "x"), Status::Unchanged);
    EXPECT_EQ(std::filesystem::last_write_time(path), longAgo);
    EXPECT_EQ(session.ReplaceInFile(File("empty.txt", ""), "x", "y"), Status::Unchanged);
    EXPECT_TRUE(messages.empty());
}

// The folder exists here and only the file is missing, which gives NotFound; a missing folder is a
// failure with a message, as the next test shows.
TEST_F(EditSessionTest, ReplaceTellsMissingAndReadOnlyFilesApartSilently) {
    const std::string readOnly = File("ro.txt", "old");
    test::MakeReadOnly(readOnly);
    EXPECT_EQ(session.ReplaceInFile(temp / "gone.txt", "old", "new"), Status::NotFound);
    EXPECT_EQ(session.ReplaceInFile(readOnly, "old", "new"), Status::ReadOnly);
    EXPECT_EQ(test::ReadFile(readOnly), "old");
    EXPECT_TRUE(messages.empty());
}

TEST_F(EditSessionTest, EveryOperationShowsTheMessageForOtherOpenFailures) {
    const std::string inUse = File("in-use.txt", "old\n");
    CExclusiveFile holder;  // another holder of the file
    // The holder must stay open through the loop, since its hold is what makes the session's own
    // opening fail.
    ASSERT_EQ(holder.Open(inUse), OpenError::None);
    const std::string missingFolder = temp / "no-folder/x.txt";
    for (const std::string& path : {inUse, missingFolder}) {
        SCOPED_TRACE(path);
        // Cleared for each path, because the check below expects exactly three messages, one per
        // operation, with no repeat suppressed.
        messages.clear();
        EXPECT_EQ(session.ReplaceInFile(path, "old", "new"), Status::Unchanged);
        EXPECT_EQ(session.AddToEveryLine(path, ">", true), Status::Unchanged);
        EXPECT_EQ(session.AddToFile(path, ">", false), Status::Unchanged);
        EXPECT_EQ(messages, std::vector<std::string>(3, path));
    }
    // Released before the read, so that the holder cannot stand in the way of reading the bytes
    // back.
    holder.Close();
    EXPECT_EQ(test::ReadFile(inUse), "old\n");
}

// The same two conditions that a replacement reports by status alone give Unchanged plus a message
// here.
TEST_F(EditSessionTest, AdditionsNeverTellMissingOrReadOnlyApart) {
    const std::string readOnly = File("ro.txt", "a\n");
    test::MakeReadOnly(readOnly);
    const std::string missing = temp / "gone.txt";
    EXPECT_EQ(session.AddToEveryLine(missing, ">", true), Status::Unchanged);
    EXPECT_EQ(session.AddToFile(readOnly, ">", true), Status::Unchanged);
    EXPECT_EQ(messages, (std::vector<std::string>{missing, readOnly}));
    EXPECT_EQ(test::ReadFile(readOnly), "a\n");
}

// With the session's default line breaks, adding to lines ends each line in CR LF, including a
// last line that had no break: "a\nb" becomes "a>\r\nb>\r\n". An empty file has no line to add to
// and stays Unchanged, but additions to the file's start or end still write to it.
TEST_F(EditSessionTest, AdditionsOnFiles) {
    const struct {
        const char* name;
        std::string content;
        CriterionKind kind;
        std::string text;
        Status status;
        std::string result;
    } cases[] = {
        {"lines-start", "a\r\nb\r\n", CriterionKind::AddToLineStart, ">", Status::Updated,
         ">a\r\n>b\r\n"},
        {"lines-end", "a\nb", CriterionKind::AddToLineEnd, ">", Status::Updated, "a>\r\nb>\r\n"},
        {"lines-empty", "", CriterionKind::AddToLineStart, ">", Status::Unchanged, ""},
        {"file-start-empty", "", CriterionKind::AddToFileStart, ">", Status::Updated, ">\r\n"},
        {"file-end-empty", "", CriterionKind::AddToFileEnd, ">", Status::Updated, "\r\n>"},
        {"file-end", "a\r\n", CriterionKind::AddToFileEnd, ">", Status::Updated, "a\r\n\r\n>"},
        {"file-start", "a", CriterionKind::AddToFileStart, "x\r\ny", Status::Updated,
         "x\r\ny\r\na"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name is also the file name, so names in the table must differ and be valid in a
        // path.
        const std::string path = File(c.name, c.content);
        EXPECT_EQ(session.Apply({c.kind, c.text, ""}, path), c.status);
        EXPECT_EQ(test::ReadFile(path), c.result);
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(EditSessionTest, BinaryFileIsLeftAloneByEveryOperation) {
    // The explicit length keeps the NUL inside the string; built from the bare literal it would
    // end after the first "old" and be plain text.
    const std::string content("old\0old\n", 8);
    const std::string path = File("binary.dat", content);
    for (unsigned kind = 0; kind < kCriterionKindCount; ++kind) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(session.Apply({static_cast<CriterionKind>(kind), "old", "new"}, path),
                  Status::Unchanged);
    }
    EXPECT_EQ(test::ReadFile(path), content);
    EXPECT_TRUE(messages.empty());
}

// A UTF-16 file with its mark is text on disk too; without the mark, or with the UTF-32
// mark, it stays binary and untouched.
TEST_F(EditSessionTest, Utf16FilesWithTheirMarkAreEdited) {
    // Twelve bytes: two for the mark and two for each of o, l, d, CR and LF.
    const std::string le("\xFF\xFE" "o\0l\0d\0\r\0\n\0", 12);
    const std::string leNew("\xFF\xFE" "n\0e\0w\0\r\0\n\0", 12);
    const std::string path = File("le.reg", le);
    EXPECT_EQ(session.ReplaceInFile(path, "old", "new"), Status::Updated);
    EXPECT_EQ(test::ReadFile(path), leNew);
    // From here on the file's own breaks count. By default "a\r\n" would get a further CR LF
    // before the added text.
    session.SetLineBreaks(LineBreaks::File);
    EXPECT_EQ(session.AddToFile(path, "x", false), Status::Updated);
    // The file ends in a line break: the text goes after it, followed by that line break.
    EXPECT_EQ(test::ReadFile(path), leNew + std::string("x\0\r\0\n\0", 6));

    // High byte first, and no line break at all: the line addition adds only the two bytes of ">",
    // giving 10 bytes and no CR LF at the end.
    const std::string be("\xFE\xFF\0o\0l\0d", 8);
    const std::string bePath = File("be.rc", be);
    EXPECT_EQ(session.AddToEveryLine(bePath, ">", true), Status::Updated);
    EXPECT_EQ(test::ReadFile(bePath), std::string("\xFE\xFF\0>\0o\0l\0d", 10));

    const std::string noMark("o\0l\0d\0", 6);
    // These bytes begin with FF FE, just like the UTF-16 mark; only the two zero bytes after it
    // tell them apart.
    const std::string utf32("\xFF\xFE\0\0o\0\0\0", 8);
    for (const auto& [name, content] : {std::pair{"no-mark.txt", noMark}, {"utf32.txt", utf32}}) {
        SCOPED_TRACE(name);
        const std::string binary = File(name, content);
        EXPECT_EQ(session.ReplaceInFile(binary, "o", "x"), Status::Unchanged);
        EXPECT_EQ(session.AddToFile(binary, "x", true), Status::Unchanged);
        EXPECT_EQ(test::ReadFile(binary), content);
    }
    EXPECT_TRUE(messages.empty());
}

// A text with no UTF-16 form (a byte that is no character of the system's set) gives
// the message for that file and leaves it as it was.
TEST_F(EditSessionTest, Utf16FileWithAnUnconvertibleCriterionIsLeftAsItWas) {
    // In a Windows code page such as 1252 every byte is a character.
    std::string converted;
    if (ConvertToUtf16("\xFF", false, SystemCodePage(), converted))
        GTEST_SKIP() << "every byte is a character of the system's set";
    const std::string le("\xFF\xFE" "o\0l\0d\0\r\0\n\0", 12);
    const std::string path = File("le.reg", le);
    // "old" does occur in the file, so the refusal comes from the replacement text and must happen
    // before anything is written.
    EXPECT_EQ(session.ReplaceInFile(path, "old", "\xFF"), Status::Unchanged);
    EXPECT_EQ(messages, std::vector<std::string>{path});
    // Stops the test here if no reason was recorded, since reasons[0] is read next.
    ASSERT_EQ(reasons, std::vector<std::string>{std::string(kUnconvertibleReason)});
    EXPECT_EQ(FileAccessMessageText(path, reasons[0]),
              "An error has occurred while attempting file access on: " + path +
                  "\nit is UTF-16 text, and a criterion's text holds bytes that are not "
                  "characters of the system's character set");
    EXPECT_EQ(test::ReadFile(path), le);
}

TEST_F(EditSessionTest, FileTooLargeToHoldIsRefusedWithTheMessage) {
    const std::string path = File("big.txt", std::string(100, 'x'));
    // One byte under the file's size, so the file is just too large.
    session.SetMaxFileSize(99);
    EXPECT_EQ(session.ReplaceInFile(path, "x", "y"), Status::Unchanged);
    EXPECT_EQ(messages, std::vector<std::string>{path});
    EXPECT_EQ(TooLargeReason(99), "it is larger than the 0.0 MiB this machine can edit at once");
    EXPECT_EQ(TooLargeReason(std::uint64_t{3} << 29), "it is larger than the 1.5 GiB this machine can edit at once");
    // The smallest whole byte count not below 2.9 GiB; one byte less would lie just under it and
    // could read as 2.8.
    EXPECT_EQ(TooLargeReason((std::uint64_t{29} << 30) / 10 + 1),
              "it is larger than the 2.9 GiB this machine can edit at once");
    EXPECT_EQ(test::ReadFile(path), std::string(100, 'x'));
}

// The second name shows the new text only if the file is written in place; a new file moved over
// the path would leave that name with the old bytes.
TEST_F(EditSessionTest, UpdateKeepsInodeModeAndHardLinks) {
    const std::string path = File("linked.txt", "short old text\n");
    std::filesystem::permissions(path, std::filesystem::perms::others_read, std::filesystem::perm_options::remove);
    std::filesystem::create_hard_link(path, temp / "other-name.txt");
    const test::CFileFacts before = test::FactsOf(path);
    ASSERT_EQ(before.links, 2u);

    EXPECT_EQ(session.ReplaceInFile(path, "old", "much longer"), Status::Updated);
    // The first edit grows the file from 15 to 23 bytes and this one shrinks it to 8, so the
    // leftover tail must be cut off.
    EXPECT_EQ(session.ReplaceInFile(path, "much longer text", "t"), Status::Updated);
    EXPECT_EQ(test::FactsOf(path), before);
    EXPECT_EQ(test::ReadFile(temp / "other-name.txt"), "short t\n");
}

TEST_F(EditSessionTest, NewLengthFollowsTheReplacementCount) {
    std::string content;
    for (int i = 0; i < 1000; ++i) content += "line " + std::to_string(i) + " has a KEY here\n";
    const std::string path = File("many.txt", content);
    EXPECT_EQ(session.ReplaceInFile(path, "KEY", "longer value"), Status::Updated);
    // Each line holds one KEY, so 1000 replacements add 9 bytes each, 9000 in all. The sum also
    // proves that a replacement leaves the LF breaks alone.
    EXPECT_EQ(test::ReadFile(path).size(), content.size() + 1000 * (12 - 3));
}

}  // namespace
}  // namespace qf
