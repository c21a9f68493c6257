// The per-run ledger: what a run leaves behind, links out of the chosen folder,
// relative paths, planted ledgers, and the ranges an edit writes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "engine/change_ranges.h"
#include "engine/content_hash.h"
#include "engine/journal.h"
#include "engine/ledger.h"
#include "engine/ledger_record.h"
#include "platform/paths.h"
#include "tests/engine/edit_session_fixture.h"
#include "tests/support/file_facts.h"
#include "tests/support/interrupted_edit.h"

namespace qf {
namespace {

using test::EditSessionTest;
using Status = FileEditStatus;
using Kind = CPlaybackNotice::Kind;

// Leaves a journal in some unfinished state, plays the journal folder back as a new start would,
// and then compares the file's bytes, the notices told and the entries left in the folder. The
// fixture supplies the temp folder, the journal folder and a session that collects its messages,
// and an inner scope ends a session, a ledger or a file hold before the next step relies on that.
// JournalEntries shows what a step left in the folder. Two tests need no fixture: they check how a
// change is split into ranges and which stored records are read as whole.
std::vector<std::string> JournalEntries(const std::string& folder) {
    std::vector<std::string> names;
    // A folder that was never made counts as empty; iterating over a missing one would throw
    // instead.
    if (!std::filesystem::exists(folder)) return names;
    // The order of the names is unspecified, so callers take front() only where a single entry is
    // expected.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST_F(EditSessionTest, AFinishedRunLeavesNoFormerContentBehind) {
    const std::string path = File("secret.txt", "password=hunter2\n");
    {
        // The inner scope matters: the ledger exists while the session lives, and the check for an
        // empty folder holds only after the session's destructor has run.
        CEditSession worker(nullptr, folders.JournalFolder());
        EXPECT_EQ(worker.ReplaceInFile(path, "hunter2", "********"), Status::Updated);
        EXPECT_EQ(JournalEntries(folders.JournalFolder()).size(), 1u);  // the open ledger
#ifndef _WIN32
        const struct stat ledger = test::StatOf(
            folders.JournalFolder() + JournalEntries(folders.JournalFolder()).front());
        // The mask drops the file type bits. The ledger holds former content, here a password, so
        // only its owner may read or write it.
        EXPECT_EQ(ledger.st_mode & 0777, 0600u);
        EXPECT_EQ(test::StatOf(folders.JournalFolder()).st_mode & 0777, 0700u);
#endif
    }
    EXPECT_EQ(test::ReadFile(path), "password=********\n");
    EXPECT_TRUE(JournalEntries(folders.JournalFolder()).empty());
}

TEST_F(EditSessionTest, RelativePathIsRestoredFromAnyWorkingFolder) {
    const std::string path = File("r.txt", "the former text\n");
    // The edit is named relative to the temp folder, but playback runs from "/". A record that
    // kept "./r.txt" as given would then point to another place.
    test::LeaveInterruptedEdit("./r.txt", folders.JournalFolder(), temp.path());
    // "the new\n" covers the 8 bytes of "the form" and "er text\n" is still the old end, so the
    // file has its former length of 16 bytes but neither content.
    ASSERT_EQ(test::ReadFile(path), "the new\ner text\n");  // new bytes, former tail

    const auto here = std::filesystem::current_path();
    std::filesystem::current_path("/");
    const std::vector<CPlaybackNotice> notices = PlayBackJournal(folders.JournalFolder());
    // The working folder belongs to the whole process. It is set back before the first ASSERT,
    // which would leave the test at once and strand later tests in "/".
    std::filesystem::current_path(here);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(PlaybackNoticeText(notices[0]), RestoredFileText(path));
    EXPECT_EQ(test::ReadFile(path), "the former text\n");
}

TEST_F(EditSessionTest, LaterEditIsKeptAndTheFormerContentCopied) {
    const std::string path = File("r.txt", "the former text\n");
    test::LeaveInterruptedEdit(path, folders.JournalFolder(), temp.path());
    const std::string halfWritten = test::ReadFile(path);
    // The added line makes the file differ from the former content, the new content and the
    // half-written state, so playback can't take it for its own unfinished work.
    test::WriteFile(path, halfWritten + "added by hand\n");

    const std::vector<CPlaybackNotice> notices = PlayBackJournal(folders.JournalFolder());
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].kind, Kind::Kept);
    EXPECT_EQ(test::ReadFile(path), halfWritten + "added by hand\n");
    // For a Kept notice, strDetail is the path of the copy, and the copy holds the whole former
    // text rather than just the overwritten bytes.
    EXPECT_EQ(test::ReadFile(notices[0].strDetail), "the former text\n");
#ifndef _WIN32
    EXPECT_EQ(test::StatOf(notices[0].strDetail).st_mode & 0777, 0600u);
#endif
    EXPECT_EQ(PlaybackNoticeText(notices[0]),
              "An interrupted edit of " + path +
                  " was not undone, since the file has changed or been replaced since; its former content is "
                  "kept in: " + notices[0].strDetail);
}

// Arguments: the file and the journal folder.
const test::CChildWork kAddToEveryLine("add-to-every-line", [](const std::vector<std::string>& args) {
    CEditSession session(nullptr, args[1]);
    // The session and its record must agree on the line breaks: playback can recognise
    // "one;\ntwo;\n" as the finished result only if it makes the new content by the same rule.
    session.SetLineBreaks(LineBreaks::File);
    session.AddToEveryLine(args[0], ";", false);
});

// An edit made with each file's own line breaks, killed after its write and before
// its record was marked done, is known as finished at the next start: the record says
// how its new content was made.
TEST_F(EditSessionTest, FinishedEditWithTheFilesLineBreaksIsKnownAtPlayback) {
    const std::string path = File("lf.txt", "one\ntwo\n");
    // The kill comes when the content is complete but the record still says the edit is under way,
    // so playback must tell from the file itself that nothing needs to be undone.
    ASSERT_TRUE(test::RunChildKilledAt("add-to-every-line", {path, folders.JournalFolder()}, FileOp::JournalMark));
    ASSERT_EQ(test::ReadFile(path), "one;\ntwo;\n");

    // No notice means the edit was taken as finished. Putting back "one\ntwo\n" here would lose a
    // completed edit.
    EXPECT_TRUE(PlayBackJournal(folders.JournalFolder()).empty());
    EXPECT_EQ(test::ReadFile(path), "one;\ntwo;\n");
}

TEST_F(EditSessionTest, LockedFileIsToldAndTriedAgainLater) {
    const std::string path = File("r.txt", "the former text\n");
    test::LeaveInterruptedEdit(path, folders.JournalFolder(), temp.path());
    {
        // The hold lasts to the end of this block. The second playback needs it released, or it
        // would meet the same locked file again.
        CExclusiveFile holder;  // another program holds the file
        ASSERT_EQ(holder.Open(path), OpenError::None);
        const std::vector<CPlaybackNotice> notices = PlayBackJournal(folders.JournalFolder());
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].kind, Kind::TryLater);
    }
    // This can restore the file only because the first playback kept the ledger when it answered
    // TryLater.
    const std::vector<CPlaybackNotice> notices = PlayBackJournal(folders.JournalFolder());
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].kind, Kind::Restored);
    EXPECT_EQ(test::ReadFile(path), "the former text\n");
}

#ifndef _WIN32
// Modes and symbolic links: POSIX matters. On Windows the journal folder is the
// user's own and links need a right that tests do not have.
TEST_F(EditSessionTest, PlantedLedgerIsRefused) {
    const std::string path = File("r.txt", "the former text\n");
    test::LeaveInterruptedEdit(path, folders.JournalFolder(), temp.path());
    const std::string ledger = folders.JournalFolder() + JournalEntries(folders.JournalFolder()).front();
    ASSERT_EQ(chmod(ledger.c_str(), 0622), 0);  // writable by others

    // The refusal is told as a notice that names the ledger, and the file stays half-written: its
    // former bytes are not taken from a ledger others could have changed.
    const std::vector<CPlaybackNotice> notices = PlayBackJournal(folders.JournalFolder());
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(PlaybackNoticeText(notices[0]),
              "The journal " + ledger +
                  " was not played back: it belongs to another user or others may write to it");
    EXPECT_EQ(test::ReadFile(path), "the new\ner text\n");  // never played back
}

TEST_F(EditSessionTest, LinksOutOfTheChosenFolderAreNotFollowed) {
    test::MakeFolder(temp / "tree");
    test::WriteFile(temp / "outside.txt", "old outside\n");
    test::WriteFile(temp / "tree/inside.txt", "old inside\n");
    ASSERT_EQ(symlink((temp / "outside.txt").c_str(), (temp / "tree/out-link.txt").c_str()), 0);
    // A relative link target is resolved from the link's own folder, so this one stays inside
    // tree, while the link above leads out of it.
    ASSERT_EQ(symlink("inside.txt", (temp / "tree/in-link.txt").c_str()), 0);
    // RealPath resolves links in the temp folder's own path, so that files really inside tree are
    // not taken for outside ones.
    session.SetChosenFolders({RealPath(temp / "tree")});

    EXPECT_EQ(session.ReplaceInFile(temp / "tree/out-link.txt", "old", "new"), Status::Failed);
    EXPECT_EQ(session.ReplaceInFile(temp / "tree/in-link.txt", "old", "new"), Status::Updated);
    EXPECT_EQ(test::ReadFile(temp / "outside.txt"), "old outside\n");
    EXPECT_EQ(test::ReadFile(temp / "tree/inside.txt"), "new inside\n");
    // One message for two edits: the refused link is told under the name it was listed by, not its
    // target's, and the edit through the inner link tells nothing.
    EXPECT_EQ(messages, std::vector<std::string>{temp / "tree/out-link.txt"});
    EXPECT_EQ(reasons, std::vector<std::string>{std::string(kLinkOutsideReason)});

    // Without chosen folders (files named one by one) a link is followed.
    session.SetChosenFolders({});
    // The same call succeeds now, and it still finds "old" in outside.txt because the refused
    // attempt left the target alone.
    EXPECT_EQ(session.ReplaceInFile(temp / "tree/out-link.txt", "old", "new"), Status::Updated);
    EXPECT_EQ(test::ReadFile(temp / "outside.txt"), "new outside\n");
}
#endif

// A slot that an earlier version left active, for a file someone has changed since.
TEST_F(EditSessionTest, EarlierVersionsSlotsAreSettledAndDeleted) {
    const std::string path = File("page.txt", "changed by hand\n");
    const std::string former = "the former text\n";
    // These fields are written to disk as they lie in memory, so their order and sizes are the
    // slot format: 4 + 4 + 6 * 8 + 4 + 4 = 64 bytes, with no padding.
    struct {
        char magic[4] = {'Q', 'F', 'J', '1'};
        std::uint32_t state = 1;
        std::uint64_t device, inode, oldSize, oldHash, newSize = 3, newHash = 0;
        std::uint32_t pathSize, reserved = 0;
    } head;
    const test::CFileFacts facts = test::FactsOf(path);
    // Device and node are those of the real file, so the slot matches it by identity and its
    // content alone decides. That content is 16 bytes long, just like the former text, so only the
    // hash tells the two apart.
    head.device = facts.device;
    head.inode = facts.node;
    head.oldSize = former.size();
    head.oldHash = ContentHash(former);
    head.pathSize = static_cast<std::uint32_t>(path.size());
    test::MakeFolder(folders.StateHome());
    test::MakeFolder(folders.JournalFolder());
    const std::string active = folders.JournalFolder() + "slot-0.journal";
    // Path and former content follow the head with nothing between them; pathSize and oldSize tell
    // where each ends.
    test::WriteFile(active, std::string(reinterpret_cast<const char*>(&head), sizeof head) + path + former);
    // The second slot differs from the first only in its state. It must add no notice, yet be
    // deleted as well.
    head.state = 0;
    test::WriteFile(folders.JournalFolder() + "slot-1.journal",
                    std::string(reinterpret_cast<const char*>(&head), sizeof head) + path + former);

    const std::vector<CPlaybackNotice> notices = PlayBackJournal(folders.JournalFolder());
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].kind, Kind::Kept);
    EXPECT_EQ(test::ReadFile(notices[0].strDetail), former);
    EXPECT_EQ(test::ReadFile(path), "changed by hand\n");
    EXPECT_EQ(JournalEntries(folders.JournalFolder()), std::vector<std::string>{"kept"});
}

TEST(PlanChanges, KeepsOnlyWhatDiffers) {
    struct Case {
        const char* name;
        std::string former, fresh;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
        bool tail;
    };
    const std::string page(5000, '.');
    // In the first case the second range starts at 1 + 5000 = 5001. In the next, bytes 0 and 5
    // differ and the four equal bytes between them are taken in, giving one range of 6. When the
    // size changes, the range runs to the end of the longer content: "abXc" has 2 bytes from
    // offset 2, and so has "abcd" when it shrinks to "ab".
    const Case cases[] = {
        {"same length, two far apart", "a" + page + "b", "x" + page + "y", {{0, 1}, {5001, 1}}, false},
        {"same length, close ones join", "abcdef", "xbcdey", {{0, 6}}, false},
        {"growing: the tail from the first difference", "abc", "abXc", {{2, 2}}, true},
        {"shrinking", "abcd", "ab", {{2, 2}}, true},
        {"equal", "abc", "abc", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CChangePlan plan = PlanChanges(c.former, c.fresh);
        std::vector<std::pair<std::uint64_t, std::uint64_t>> got;
        for (const CChangeRange& range : plan.ranges) got.emplace_back(range.offset, range.length);
        EXPECT_EQ(got, c.ranges);
        EXPECT_EQ(plan.bTail, c.tail);
    }
}

#ifdef _WIN32
// An absolute path in the platform's own form. The records are only encoded and read back here, so
// the file need not exist.
constexpr const char* kSomeFile = "C:/some/file.txt";
#else
constexpr const char* kSomeFile = "/some/file.txt";
#endif

TEST(LedgerRecords, TornAndDamagedRecordsAreIgnored) {
    CLedgerRecord record;
    record.strPath = kSomeFile;
    record.nOldSize = 3;
    record.nNewSize = 3;
    record.chain = {{CriterionKind::Replace, "b", "x"}};
    record.bKeepLineBreaks = true;
    record.plan = PlanChanges("abc", "axc");
    const std::string meta = EncodeRecordMeta(record, 1);
    // Each record is its meta followed by the former bytes of its ranges. "abc" to "axc" changes
    // one byte at offset 1, so that is the single "b".
    const std::string whole = meta + "b" + meta + "b";
    // The reader keeps a reference to the string, which must outlive it. A read past the end fails
    // as a whole, as it would at the end of a cut-off file.
    const auto readerOf = [](const std::string& bytes) {
        return [&bytes](void* into, std::size_t size, std::uint64_t offset) {
            if (offset + size > bytes.size()) return false;
            std::memcpy(into, bytes.data() + offset, size);
            return true;
        };
    };
    const auto found = ReadLedgerRecords(readerOf(whole), whole.size());
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[1].record.strPath, kSomeFile);
    EXPECT_EQ(found[1].record.chain, record.chain);
    EXPECT_TRUE(found[1].record.bKeepLineBreaks);
    EXPECT_EQ(found[1].nFormerSize, 1u);

    // The missing byte is the second record's "b": its meta is still whole, but its former content
    // is not, so only the first record counts.
    const std::string torn = whole.substr(0, whole.size() - 1);
    EXPECT_EQ(ReadLedgerRecords(readerOf(torn), torn.size()).size(), 1u);
    std::string damaged = whole;
    // meta.size() + 1 is where the second record starts, and its path follows the head. Flipping
    // one bit leaves a path that still looks plausible, so the damage shows only if the bytes are
    // checked.
    damaged[meta.size() + 1 + kRecordHeadSize + 3] ^= 1;  // a byte of the second path
    EXPECT_EQ(ReadLedgerRecords(readerOf(damaged), damaged.size()).size(), 1u);
}

// A kill while a record is written into reserved space (as an undo reserves it) leaves
// the record's head whole and its former bytes as zeros. The record's bytes hash tells
// it for what it is: a record never finished, whose file was never touched.
TEST_F(EditSessionTest, RecordCutShortInReservedSpaceIsNoChangedFile) {
    const std::string former = "the former text, long enough to be a range\n";
    const std::string fresh = "the newer text, long enough to be a range\n";
    const std::string path = File("torn.txt", former);
    CLedgerRecord record;
    {
        // Path and identity come from the opened file, so the record fits it exactly. The file is
        // closed again before playback has to open it.
        CExclusiveFile file;
        ASSERT_EQ(file.Open(path), OpenError::None);
        record.strPath = file.CanonicalPath();
        record.identity = file.Identity();
    }
    record.nOldSize = former.size();
    record.nOldHash = ContentHash(former);
    record.nNewSize = fresh.size();
    record.nNewHash = ContentHash(fresh);
    record.chain = {{CriterionKind::Replace, "former", "newer"}};
    // The contents first differ at byte 4 and are 43 and 42 bytes long, so the plan is a tail from
    // there and the record holds real former bytes to wipe.
    record.plan = PlanChanges(former, fresh);
    {
        CLedger ledger(folders.JournalFolder());
        std::string reason;
        ASSERT_TRUE(ledger.Reserve(1 << 16, reason)) << reason;
        std::uint64_t offset = 0;
        // Only the record is written; torn.txt itself is not touched, which is the state of an
        // edit cut short before its first write to the file.
        ASSERT_TRUE(ledger.Append(record, former, fresh, false, offset, reason)) << reason;
        // Left active, as a kill leaves it.
    }
    const std::vector<std::string> names = JournalEntries(folders.JournalFolder());
    ASSERT_EQ(names.size(), 1u);
    const std::string ledgerPath = folders.JournalFolder() + names[0];
    std::string bytes = test::ReadFile(ledgerPath);
    const auto reader = [&bytes](void* into, std::size_t size, std::uint64_t offset) {
        if (offset + size > bytes.size()) return false;
        std::memcpy(into, bytes.data() + offset, size);
        return true;
    };
    const std::vector<CFoundRecord> found = ReadLedgerRecords(reader, bytes.size());
    ASSERT_EQ(found.size(), 1u);
    // With no former bytes the fill below would change nothing, and the test would pass without a
    // damaged record.
    ASSERT_GT(found[0].nFormerSize, 0u);
    // Only the former bytes become zeros. Head and path stay whole and the file keeps its length,
    // so neither a size check nor the head can reveal the cut.
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(found[0].nFormerOffset),
                found[0].nFormerSize, '\0');
    test::WriteFile(ledgerPath, bytes);

    // Taken as valid, the record could have put zeros into the file or raised a notice. Instead it
    // is passed over in silence and its ledger is removed, so later starts do not meet it again.
    EXPECT_TRUE(PlayBackJournal(folders.JournalFolder()).empty());
    EXPECT_EQ(test::ReadFile(path), former);
    EXPECT_TRUE(JournalEntries(folders.JournalFolder()).empty());
}

}  // namespace
}  // namespace qf
