/*
 * Exercises the journal's file layer on real files in a temporary folder: gathered writes at an
 * offset, exact reads, cutting and growing, the lock that goes with an open ledger, and the
 * private folders that hold ledgers. Where two users of one ledger are needed, two CJournalFile
 * objects in one process play them, so the lock has to tell two opens apart and not just two
 * processes. Results such as Exists, Busy and Missing are compared exactly, because each gives a
 * different reason for not getting the file. The last test asks the same exclusion of CLockFile.
 */
#include "platform/journal_file.h"

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/lock_file.h"
#include "platform/path_info.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

// The folder is a member, so each test has a new one and can use the name run.ledger without
// meeting another test's file.
class JournalFileTest : public ::testing::Test {
protected:
    test::CTempFolder temp;
};

TEST_F(JournalFileTest, PartsLandInOrderAndReadBackExactly) {
    CJournalFile file;
    ASSERT_EQ(file.CreateNew(temp / "run.ledger"), CJournalFile::Opened::Yes);
    // More parts than one gathered write takes, so the writing goes on past a batch.
    std::vector<std::string> texts;
    // One digit per part makes a lost or swapped part shift the digits in the comparison below.
    for (int k = 0; k < 2500; ++k) texts.push_back(std::to_string(k % 10));
    // An empty part adds no bytes and must not be taken for the end of the list.
    texts.push_back("");
    // Parts larger than the kernel is given in one call, one of them across a call's end.
    texts.push_back(std::string(3 << 20, 'L') + "last");
    texts.push_back(std::string((1 << 20) - 7, 'M'));
    texts.push_back("end");
    std::vector<std::string_view> parts(texts.begin(), texts.end());
    // Writing begins at offset 3 of an empty file, so bytes 0 to 2 are a gap that reads as zeros;
    // expected starts with three of them.
    ASSERT_TRUE(file.WriteAt(3, parts));

    std::string expected(3, '\0');
    for (const std::string& text : texts) expected += text;
    std::uint64_t size = 0;
    ASSERT_TRUE(file.Size(size));
    EXPECT_EQ(size, expected.size());
    // The '?' filling differs from every byte written, so a byte that ReadAt left untouched would
    // show.
    std::string read(expected.size(), '?');
    ASSERT_TRUE(file.ReadAt(0, read.data(), read.size()));
    EXPECT_EQ(read, expected);

    char beyond[4];
    // Two bytes remain from size - 2 and four are asked for: a short read counts as failure.
    EXPECT_FALSE(file.ReadAt(size - 2, beyond, sizeof beyond));  // the file ends first
    ASSERT_TRUE(file.CutTo(5));
    // Reserving 1 MiB must leave the size alone: the 10 bytes found after Allocate, 7 + 3, would
    // otherwise be 1 MiB.
    ASSERT_TRUE(file.Reserve(1 << 20));
    ASSERT_TRUE(file.Allocate(7, 3));  // the file grows to 10 bytes
    ASSERT_TRUE(file.Size(size));
    EXPECT_EQ(size, 10u);
    ASSERT_TRUE(file.CutTo(5));
    ASSERT_TRUE(file.Sync());
    file.Close();
    // The literal is split because "\0" followed by "01" would be read as a single octal escape,
    // and the length is given because the text holds zero bytes.
    EXPECT_EQ(test::ReadFile(temp / "run.ledger"), std::string("\0\0\0" "01", 5));
}

TEST_F(JournalFileTest, ANameIsCreatedOnceAndItsLockHeldUntilClose) {
    CJournalFile writer, player;
    ASSERT_EQ(writer.CreateNew(temp / "run.ledger"), CJournalFile::Opened::Yes);
    EXPECT_EQ(player.CreateNew(temp / "run.ledger"), CJournalFile::Opened::Exists);
    // The file exists but writer holds its lock, so the answer is Busy and player is left without
    // an open file.
    EXPECT_EQ(player.OpenExisting(temp / "run.ledger"), CJournalFile::Opened::Busy);
    EXPECT_FALSE(player.IsOpen());
    writer.Close();
    EXPECT_EQ(player.OpenExisting(temp / "run.ledger"), CJournalFile::Opened::Yes);
    EXPECT_EQ(player.OpenExisting(temp / "gone.ledger"), CJournalFile::Opened::Missing);
    player.Close();
    ASSERT_TRUE(RemoveFile(temp / "run.ledger"));
    EXPECT_FALSE(RemoveFile(temp / "run.ledger"));
    EXPECT_EQ(writer.CreateNew(temp / "run.ledger"), CJournalFile::Opened::Yes);
}

TEST_F(JournalFileTest, AFolderInPlaceOfTheJournalFolderIsTold) {
    // Both levels are missing here and get made; an empty text means success, any other is the
    // reason for the failure.
    EXPECT_EQ(PreparePrivateFolder(temp / "state/quillforge/"), "");
    EXPECT_TRUE(IsFolderPath(temp / "state/quillforge"));
    test::WriteFile(temp / "plain", "x");
    EXPECT_EQ(PreparePrivateFolder(temp / "plain"), "it is not a folder");
}

TEST_F(JournalFileTest, AnOpenLockedLedgerMovesIntoAFolderAndStaysLocked) {
    ASSERT_TRUE(CreatePrivateFolder(temp / "kept"));
    CJournalFile writer, player;
    ASSERT_EQ(writer.CreateNew(temp / "run.ledger"), CJournalFile::Opened::Yes);
    const std::string_view parts[] = {"abc"};
    ASSERT_TRUE(writer.WriteAt(0, parts));
    // The rename happens while writer has the file open. The lock stays with the open file, not
    // with its name, so player meets Busy at the new path.
    ASSERT_TRUE(RenamePath(temp / "run.ledger", temp / "kept/run.ledger"));
    EXPECT_EQ(player.OpenExisting(temp / "run.ledger"), CJournalFile::Opened::Missing);
    EXPECT_EQ(player.OpenExisting(temp / "kept/run.ledger"), CJournalFile::Opened::Busy);
    writer.Close();
    EXPECT_EQ(test::ReadFile(temp / "kept/run.ledger"), "abc");
    EXPECT_FALSE(RenamePath(temp / "run.ledger", temp / "kept/other.ledger"));
}

TEST_F(JournalFileTest, ALedgerOpenedForReadingIsReadWithoutItsLock) {
    CJournalFile writer, reader;
    ASSERT_EQ(writer.CreateNew(temp / "run.ledger"), CJournalFile::Opened::Yes);
    const std::string_view parts[] = {"recorded"};
    ASSERT_TRUE(writer.WriteAt(0, parts));
    ASSERT_EQ(reader.OpenForReading(temp / "run.ledger", true), CJournalFile::Opened::Yes);
    std::uint64_t size = 0;
    ASSERT_TRUE(reader.Size(size));
    std::string read(size, '?');
    ASSERT_TRUE(reader.ReadAt(0, read.data(), read.size()));
    EXPECT_EQ(read, "recorded");
    EXPECT_EQ(reader.OpenForReading(temp / "gone.ledger", true), CJournalFile::Opened::Missing);
    test::MakeFolder(temp / "folder.ledger");
    EXPECT_EQ(reader.OpenForReading(temp / "folder.ledger", false), CJournalFile::Opened::Untrusted);
    // size is already 8 from the reader, so a failed call is turned into 99 to keep the old value
    // from passing the check.
    EXPECT_EQ(RegularFileSize(temp / "run.ledger", size) ? size : 99, 8u);
    EXPECT_FALSE(RegularFileSize(temp / "folder.ledger", size));
    EXPECT_FALSE(RegularFileSize(temp / "gone.ledger", size));
}

TEST_F(JournalFileTest, ARunFolderIsMadeCheckedAndRemoved) {
    const std::string folder = temp / "run-1";
    EXPECT_EQ(CheckPrivateFolder(folder), FolderTrust::Missing);
    ASSERT_TRUE(CreatePrivateFolder(folder));
    EXPECT_EQ(CheckPrivateFolder(folder), FolderTrust::Own);
    // Cleared first, so that EEXIST can come from the second creation alone.
    errno = 0;
    EXPECT_FALSE(CreatePrivateFolder(folder));
    EXPECT_EQ(errno, EEXIST);
    test::WriteFile(temp / "plain", "x");
    EXPECT_EQ(CheckPrivateFolder(temp / "plain"), FolderTrust::Foreign);
    test::WriteFile(temp / "run-1/run.info", "x");
    EXPECT_FALSE(RemoveFolder(folder));  // not empty
    ASSERT_TRUE(RemoveFile(temp / "run-1/run.info"));
    ASSERT_TRUE(RemoveFolder(folder));
    EXPECT_EQ(CheckPrivateFolder(folder), FolderTrust::Missing);
}

TEST(LockFileTest, OneHolderAtATime) {
    test::CTempFolder temp;
    CLockFile first, second;
    ASSERT_TRUE(first.Open(temp / ".lock"));
    // Opening takes no lock: both objects open the file, and TryLock decides between them.
    ASSERT_TRUE(second.Open(temp / ".lock"));
    EXPECT_EQ(first.TryLock(), CLockFile::Try::Locked);
    EXPECT_EQ(second.TryLock(), CLockFile::Try::Busy);
    first.Release();
    EXPECT_FALSE(first.IsOpen());
    EXPECT_EQ(second.TryLock(), CLockFile::Try::Locked);
    // An object that was not opened answers Failed, which keeps a missing file apart from a lock
    // held elsewhere.
    CLockFile never;
    EXPECT_EQ(never.TryLock(), CLockFile::Try::Failed);
}

}  // namespace
}  // namespace qf
