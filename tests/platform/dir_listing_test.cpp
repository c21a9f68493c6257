/*
 * Lists real temporary folders through ListDirectory and checks which entries reach the visitor,
 * with what path and kind. List gathers the entries into a map for most tests; those about
 * stopping and about large folders pass their own visitor. The visitor's return value drives the
 * listing: true asks for the next entry, false ends it. FolderIdentity is checked on the same
 * fixture.
 */
#include "platform/dir_listing.h"

#include <unistd.h>

#include <algorithm>
#include <map>

#include <gtest/gtest.h>

#include "selection/filters.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

bool Matches(std::string_view name, std::string_view pattern) {
    return MatchesPattern(name, pattern);
}

// Name -> (full path, is folder), sorted by name.
std::map<std::string, std::pair<std::string, bool>> List(const std::string& folder,
                                                         std::string_view pattern,
                                                         bool* ok = nullptr) {
    // Sorting by name makes the outcome independent of the order the system returns. An entry
    // reported twice would collapse into one here, so the large folder test counts for itself.
    std::map<std::string, std::pair<std::string, bool>> entries;
    const bool listed = ListDirectory(folder, pattern, Matches, [&](const CDirEntry& e) {
        entries[std::string(e.name)] = {e.FullPath(), e.bFolder};
        return true;
    });
    if (ok) *ok = listed;
    return entries;
}

class DirListingTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::MakeFolder(temp / "sub");
        test::MakeFolder(temp / "dir.txt");
        test::WriteFile(temp / "a.txt", "a");
        test::WriteFile(temp / ".hidden.txt", "h");
        test::WriteFile(temp / "b.htm", "b");
        test::WriteFile(temp / "sub/c.txt", "c");
        // The link targets are relative and therefore resolve inside the temporary folder.
        ASSERT_EQ(symlink("sub", (temp / "link").c_str()), 0);
        ASSERT_EQ(symlink("a.txt", (temp / "filelink.txt").c_str()), 0);
    }
    test::CTempFolder temp;
};

TEST_F(DirListingTest, MatchingEntriesWithDotsFoldersAndLinks) {
    // "*.*" also takes names without a dot, such as "sub": the seven entries made in SetUp plus
    // "." and ".." give nine.
    const auto all = List(temp.path(), "*.*");
    std::vector<std::string> names;
    for (const auto& [name, info] : all) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", ".hidden.txt", "a.txt", "b.htm",
                                               "dir.txt", "filelink.txt", "link", "sub"}));
    EXPECT_TRUE(all.at(".").second);
    EXPECT_TRUE(all.at("dir.txt").second);
    EXPECT_TRUE(all.at("link").second);  // a link to a folder is a folder
    EXPECT_FALSE(all.at("filelink.txt").second);
    EXPECT_FALSE(all.at("a.txt").second);
    EXPECT_EQ(all.at("a.txt").first, temp / "a.txt");

    const auto txt = List(temp.path(), "*.TXT");
    EXPECT_EQ(txt.size(), 4u);  // .hidden.txt, a.txt, dir.txt, filelink.txt
    EXPECT_TRUE(txt.count("dir.txt"));
}

TEST_F(DirListingTest, PatternWithSlashListsInsideTheSubfolder) {
    const auto entries = List(temp.path(), "sub/*.txt");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.at("c.txt").first, temp / "sub/c.txt");
}

TEST_F(DirListingTest, FullPathsAreAbsoluteAndNormalised) {
    const auto entries = List(temp.path() + "/sub//../sub", "c.txt");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.at("c.txt").first, temp / "sub/c.txt");

    char* old = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(temp.path().c_str()), 0);
    char* here = getcwd(nullptr, 0);
    const auto relative = List("sub", "*.txt");
    // The old working folder is restored before the remaining checks, since a failed ASSERT leaves
    // the test at once and later tests would run from the temporary folder.
    ASSERT_EQ(chdir(old), 0);
    ASSERT_EQ(relative.size(), 1u);
    // The path is compared with what getcwd reported, which may differ from temp.path() if that
    // leads through a link.
    EXPECT_EQ(relative.at("c.txt").first, std::string(here) + "/sub/c.txt");
    free(here);
    free(old);
}

TEST_F(DirListingTest, MissingFolderOrFileListsNothing) {
    bool ok = true;
    EXPECT_TRUE(List(temp / "missing", "*.*", &ok).empty());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(List(temp / "a.txt", "*.*", &ok).empty());
    EXPECT_FALSE(ok);
}

TEST_F(DirListingTest, VisitorStopsTheListing) {
    int seen = 0;
    const bool completed = ListDirectory(temp.path(), "*.*", Matches, [&](const CDirEntry&) {
        ++seen;
        return false;
    });
    // A stopped listing returns false just as a missing folder does, so a caller that stops early
    // has to remember that it did.
    EXPECT_FALSE(completed);
    EXPECT_EQ(seen, 1);
}

// A folder whose entries take many reads of the system lists every one once, each
// with its own name, and a visitor may list another folder while it runs.
TEST_F(DirListingTest, LargeFolderListsEveryEntryOnceWhileAnotherIsListed) {
    test::MakeFolder(temp / "many");
    const std::string longPart(120, 'n');
    for (int i = 0; i < 1500; ++i) {
        // Numbers divisible by 3 get .htm, which leaves 1,000 of the 1,500 files for "*.txt".
        const std::string name = longPart + std::to_string(i) + (i % 3 ? ".txt" : ".htm");
        test::WriteFile(temp / ("many/" + name), name);
    }
    std::map<std::string, int> seen;
    std::size_t nestedEntries = 0;
    ASSERT_TRUE(ListDirectory(temp / "many", "*.txt", Matches, [&](const CDirEntry& e) {
        ++seen[std::string(e.name)];
        // Each file holds its own name, so a path paired with another entry's name would show.
        EXPECT_EQ(test::ReadFile(e.FullPath()), e.name);
        // Listing inside the visitor would upset the outer listing if the two shared a buffer or a
        // position.
        nestedEntries += List(temp / "sub", "*.*").size();
        return true;
    }));
    EXPECT_EQ(seen.size(), 1000u);
    for (int i = 0; i < 1500; ++i) {
        if (i % 3 == 0) continue;
        const std::string name = longPart + std::to_string(i) + ".txt";
        // A name that was never seen is inserted here with 0 and fails the comparison, which names
        // the file.
        EXPECT_EQ(seen[name], 1) << name;
    }
    EXPECT_EQ(nestedEntries, 3000u);  // ".", ".." and c.txt, at each of 1,000 visits
}

TEST_F(DirListingTest, FolderIdentityFollowsLinks) {
    // An inode number is unique only within its device, so a folder is identified by both numbers
    // together.
    std::uint64_t dev1, dev2;
    std::uint64_t ino1, ino2;
    ASSERT_TRUE(FolderIdentity(temp / "sub", dev1, ino1));
    ASSERT_TRUE(FolderIdentity(temp / "link", dev2, ino2));
    EXPECT_EQ(dev1, dev2);
    EXPECT_EQ(ino1, ino2);
    EXPECT_FALSE(FolderIdentity(temp / "a.txt", dev1, ino1));
}

}  // namespace
}  // namespace qf
