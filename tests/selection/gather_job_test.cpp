/*
 * Runs GatherJob on real folder trees with a host that records every request, and checks the files
 * listed as well as the texts shown on the way. A run announces the search for subfolders, walks
 * them level by level, tells their number, then searches folder after folder with one pattern
 * after another, adds each match at the end of the list and closes with the totals. Sibling
 * folders come in the order the file system lists them, so expected lists are built from that
 * order or both sides are sorted. Cancelling works through a flag shared with the job. Tests of
 * links, raw byte names, mode bits and path length are skipped on Windows.
 */
#include "selection/gather_job.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "selection/version_control_folders.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

using test::CRecordingHost;
using test::CTempFolder;
using Lines = std::vector<std::string>;

// The names in a folder in the order the file system lists them, "." and ".." left
// out: the order the job must keep for sibling folders.
Lines ListingOrder(const std::string& folder) {
    // Stays empty when the folder cannot be opened.
    Lines names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
    }
    return names;
}

// Makes each entry in 'tmp': a folder when it ends in "/", else an empty file.
// Parents come first in the list.
void MakeTree(const CTempFolder& tmp, const Lines& entries) {
    for (const std::string& entry : entries) {
        // back() needs a character, so an entry must not be empty.
        if (entry.back() == '/') test::MakeFolder(tmp / entry);
        else test::WriteFile(tmp / entry, "");
    }
}

#ifndef _WIN32
// The target is stored as given, so a relative one is resolved from the folder that holds the
// link. A failed ASSERT_EQ records the failure but returns from this helper alone; the calling
// test goes on.
void Link(const std::string& target, const std::string& at) {
    ASSERT_EQ(symlink(target.c_str(), at.c_str()), 0) << at;
}
#endif

// Holds one tree, one recording host and one cancel flag for each test. Run keeps using the same
// host, so a second run adds to the files of the first unless the test clears them; tests that
// need a fresh list for each case make a host of their own.
class GatherJobTest : public ::testing::Test {
protected:
    void Make(const Lines& entries) { MakeTree(m_tmp, entries); }
    void Run(const std::string& filter, bool bSubfolders) {
        Run(filter, m_tmp.path(), bSubfolders);
    }
    // As the window runs it: the list's length when the gather begins is taken first.
    void Run(const std::string& filter, const std::string& folder, bool bSubfolders) {
        CGatherInputs inputs{filter, folder, bSubfolders, m_bCancel};
        // This number is also the index of the first insert: with two files listed before, the
        // first new one goes in at 2.
        inputs.nListedBefore = static_cast<int>(m_host.files.size());
        GatherJob(m_host, inputs);
    }
    // Builds the log line expected for one added file, with the full path that the job hands to
    // the host.
    std::string Insert(int index, const std::string& relative) const {
        return "insert " + std::to_string(index) + ": " + (m_tmp / relative);
    }
    // The window after a gather that ran to its end: Cancel gone, the controls given
    // back, the outcome in the file-count part and no edits counted yet.
    void ExpectIdleAfter(const std::string& outcome) const {
        EXPECT_EQ(m_host.status[kStatusFiles], outcome);
        EXPECT_EQ(m_host.status[kStatusEdits], "0 changes made in 0 files");
        EXPECT_FALSE(m_host.bCancelShown);
        EXPECT_TRUE(m_host.bControlsEnabled);
        EXPECT_FALSE(m_host.lastEnd.bStopped);
        EXPECT_FALSE(m_host.lastEnd.bReportFollows);
        EXPECT_EQ(m_host.lastEnd.strMessage, "");
    }
    // Keeps the given order, so comparing with the result checks the order of listing too.
    Lines Items(const Lines& relatives) const {
        Lines items;
        for (const std::string& relative : relatives) items.push_back(m_tmp / relative);
        return items;
    }

    CTempFolder m_tmp;
    CRecordingHost m_host;
    // Stays false throughout; the test of cancelling sets a flag of its own.
    std::atomic<bool> m_bCancel{false};
};

TEST_F(GatherJobTest, WithSubfoldersListsBreadthFirstThenPatternByPattern) {
    Make({"r.html", "r.htm", "notes.txt", "a/", "a/one.htm", "a/deep/", "a/deep/two.htm", "b/",
          "b/one.htm", "b/deep/", "b/deep/two.htm"});
    Run("*.htm; *.html", true);

    // Both folders of depth 1 in the order the root lists them, then their subfolders
    // in the same order.
    Lines order;
    // Whether "a" or "b" comes first is up to the file system, so the expected log is built from
    // what the listing says.
    for (const std::string& name : ListingOrder(m_tmp.path()))
        if (name == "a" || name == "b") order.push_back(name);
    // The log below reads order[1], so both names must have been found.
    ASSERT_EQ(order.size(), 2u);
    // r.htm precedes r.html because "*.htm" is the first pattern, although r.html was created
    // first. The four subfolders are a, b and the deep folder in each.
    EXPECT_EQ(m_host.log, (Lines{
                              "started 0: Searching for subdirectories to use...",
                              "stage: 4 subdirectories will be searched",
                              Insert(0, "r.htm"),
                              Insert(1, "r.html"),
                              Insert(2, order[0] + "/one.htm"),
                              Insert(3, order[1] + "/one.htm"),
                              Insert(4, order[0] + "/deep/two.htm"),
                              Insert(5, order[1] + "/deep/two.htm"),
                              "finished 0: 6 files selected for editing (4 subdirectories)",
                          }));
    ExpectIdleAfter("6 files selected for editing (4 subdirectories)");
}

// Folders are opened through their parents while few enough are open, and by path
// beyond that: a level wider than that keeps the same order either way.
TEST_F(GatherJobTest, AWideLevelListsEveryFolderInOrder) {
    Lines entries;
    for (int i = 0; i < 300; ++i) {
        const std::string name = "d" + std::to_string(i);
        // Each name gives three folders and two files, so 300 names make the 900 subfolders and
        // 600 files of the last check. The folder sub holds no file itself.
        entries.insert(entries.end(), {name + "/", name + "/sub/", name + "/sub/deep/",
                                       name + "/sub/deep/f.htm", name + "/f.htm"});
    }
    Make(entries);
    Run("*.htm", true);

    const Lines level = ListingOrder(m_tmp.path());
    Lines expected;
    // The outer loop goes over the depths and the inner one over the names, which is breadth
    // first: every file at depth 1 comes before those at depth 3. Each folder has a single child,
    // so the order of the top level carries down unchanged.
    for (const char* below : {"/f.htm", "/sub/deep/f.htm"})
        for (const std::string& name : level) expected.push_back(name + below);
    EXPECT_EQ(m_host.files, Items(expected));
    ExpectIdleAfter("600 files selected for editing (900 subdirectories)");
}

TEST_F(GatherJobTest, WithoutSubfoldersSearchesTheFolderAlone) {
    Make({"r.html", "r.htm", "a/", "a/a.htm"});
    // a/a.htm fits the filter but must stay out, and the folder "a" is not counted either. The
    // text with the number of subfolders is still sent, with 0.
    Run("*.htm; *.html", false);
    EXPECT_EQ(m_host.log, (Lines{
                              "started 0: Searching for subdirectories to use...",
                              "stage: 0 subdirectories will be searched",
                              Insert(0, "r.htm"),
                              Insert(1, "r.html"),
                              "finished 0: 2 files selected for editing (0 subdirectories)",
                          }));
    ExpectIdleAfter("2 files selected for editing (0 subdirectories)");
}

TEST_F(GatherJobTest, CountTextsTakeSingularForOneAndPluralOtherwise) {
    const struct {
        const char* name;
        Lines earlierItems;
        Lines tree;
        bool bSubfolders;
        const char* searched;
        const char* result;
    } cases[] = {
        {"nothing", {}, {}, false,
         "0 subdirectories will be searched", "0 files selected for editing (0 subdirectories)"},
        {"one file", {}, {"x.htm"}, false,
         "0 subdirectories will be searched", "1 file selected for editing (0 subdirectories)"},
        {"one file in one subfolder", {}, {"s/", "s/x.htm"}, true,
         "1 subdirectory will be searched", "1 file selected for editing (1 subdirectory)"},
        {"two files, one subfolder", {}, {"x.htm", "s/", "s/x.htm"}, true,
         "1 subdirectory will be searched", "2 files selected for editing (1 subdirectory)"},
        {"one file, two subfolders", {}, {"s/", "t/", "t/x.htm"}, true,
         "2 subdirectories will be searched", "1 file selected for editing (2 subdirectories)"},
        {"one earlier item, nothing found", {"/earlier"}, {"x.txt"}, false,
         "0 subdirectories will be searched", "1 file selected for editing (0 subdirectories)"},
        {"earlier items are counted", {"/e1", "/e2"}, {"x.htm"}, false,
         "0 subdirectories will be searched", "3 files selected for editing (0 subdirectories)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A tree and a host for each case, so that neither files nor texts carry over into the
        // next count.
        CTempFolder tmp;
        MakeTree(tmp, c.tree);
        CRecordingHost host;
        host.files = c.earlierItems;
        CGatherInputs inputs{"*.htm", tmp.path(), c.bSubfolders, m_bCancel};
        // The final count covers the whole list, not just this run's finds: two earlier items and
        // x.htm make 3.
        inputs.nListedBefore = static_cast<int>(c.earlierItems.size());
        GatherJob(host, inputs);
        // Shown gives every text the file-count part received, in order, so a text too many would
        // fail as well.
        EXPECT_EQ(host.Shown(kStatusFiles),
                  (Lines{"Searching for subdirectories to use...", c.searched, c.result}));
    }
}

TEST_F(GatherJobTest, FilterDecidesWhatIsListed) {
    // An empty filter is one empty pattern, which fits no name. ".*" lists the hidden file but not
    // the folder entries "." and "..".
    const struct {
        const char* filter;
        Lines items;
    } cases[] = {
        {"*.htm; *.html", {"a.htm", "a.html"}},  // each name once
        {"*.htm;*.htm", {"a.htm", "a.htm"}},      // matched twice, listed twice
        {"*.HTM", {"a.htm"}},
        {"*.txt", {"b.txt"}},                     // the folder x.txt is not a file
        {".*", {".hidden"}},
        {"sub/*.txt", {"sub/c.txt"}},             // reaches into the subfolder
        {"", {}},
    };
    Make({"a.htm", "a.html", "b.txt", ".hidden", "x.txt/", "x.txt/y.txt", "sub/", "sub/c.txt"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        // Run takes the length of this list as its starting count, so clearing it makes every case
        // begin at 0.
        m_host.files.clear();
        Run(c.filter, false);
        EXPECT_EQ(m_host.files, Items(c.items));
    }
}

TEST_F(GatherJobTest, HiddenFoldersAreSearched) {
    // Both the folder and the file begin with a dot: neither is hidden from the walk, and "*.htm"
    // fits a name with a leading dot.
    Make({".h/", ".h/.x.htm"});
    Run("*.htm", true);
    EXPECT_EQ(m_host.files, Items({".h/.x.htm"}));
}

// Excluded names skip a folder below the searched one, with everything under it, and
// the patterns that reach into it; the searched folder itself is never skipped.
TEST_F(GatherJobTest, ExcludedFoldersAreNeitherWalkedNorSearched) {
    Make({"a.htm", ".git/", ".git/g.htm", ".git/deep/", ".git/deep/d.htm", "Node_Modules/",
          "Node_Modules/n.htm", "src/", "src/s.htm", "src/.git/", "src/.git/x.htm"});
    // Excluded names may hold wildcards and ignore case, so "node_*" fits Node_Modules. The second
    // pattern of the filter reaches into .git by path and must bring nothing either. Of all the
    // folders src alone is counted.
    GatherJob(m_host, {"*.htm; .git/*.htm", m_tmp.path(), true, m_bCancel, {".git", "node_*"}});
    EXPECT_EQ(m_host.files, Items({"a.htm", "src/s.htm"}));
    EXPECT_EQ(m_host.status[kStatusFiles],
              "2 files selected for editing (1 subdirectory)");

    m_host.files.clear();
    // Now .git is the searched folder, so the exclusion of that name does not apply to it, while
    // "deep" below it is skipped.
    GatherJob(m_host, {"*.htm", m_tmp / ".git", true, m_bCancel, {".git", "deep"}});
    EXPECT_EQ(m_host.files, Items({".git/g.htm"}));
}

// An excluded pattern holding "/" is a path below the searched folder: that folder goes,
// folders of the same name elsewhere stay.
TEST_F(GatherJobTest, ExcludedPathSkipsThatFolderAlone) {
    Make({"12/", "12/debug/", "12/debug/v.htm", "12/keep.htm", "13/", "13/debug/", "13/debug/w.htm",
          "debug/", "debug/x.htm"});
    GatherJob(m_host, {"*.htm", m_tmp.path(), true, m_bCancel, {"12/debug"}});
    std::vector<std::string> found = m_host.files;
    // The folders 12, 13 and debug come in listing order, so the result is sorted before it is
    // compared.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, Items({"12/keep.htm", "13/debug/w.htm", "debug/x.htm"}));

    m_host.files.clear();
    GatherJob(m_host, {"*.htm", m_tmp.path(), true, m_bCancel, {"*/DEBUG"}});
    found = m_host.files;
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, Items({"12/keep.htm", "debug/x.htm"}));
}

// Version-control folders below the searched one are neither walked nor searched, nor
// reached by a pattern, unless they are asked for; the searched folder itself is
// searched whatever its name. Every case runs once for each name, which "@" stands for.
TEST_F(GatherJobTest, VersionControlFoldersAreSkippedUnlessIncluded) {
    struct Case {
        const char* name;
        Lines tree;
        const char* filter;
        const char* searched;  // relative to the case's folder; "" for that folder
        bool bSubfolders;
        bool bIncludeVcs;
        std::vector<std::string> exclude;
        Lines found;  // relative to the case's folder, in the order listed
        const char* result;  // the last text of status part 0
    };
    // Two trees used by several cases: the version-control folder directly below the searched
    // folder, or one level further down.
    const Lines top = {"w.txt", "@/", "@/h.txt", "@/deep/", "@/deep/d.txt"};
    const Lines nested = {"a/", "a/@/", "a/@/h.txt"};
    const Case cases[] = {
        {"skipped below the searched folder, with its subfolders", top, "*", "", true, false, {},
         {"w.txt"}, "1 file selected for editing (0 subdirectories)"},
        {"included on request", top, "*", "", true, true, {},
         {"w.txt", "@/h.txt", "@/deep/d.txt"}, "3 files selected for editing (2 subdirectories)"},
        {"skipped deeper down", nested, "*.txt", "", true, false, {}, {},
         "0 files selected for editing (1 subdirectory)"},
        {"included deeper down", nested, "*.txt", "", true, true, {}, {"a/@/h.txt"},
         "1 file selected for editing (2 subdirectories)"},
        {"the searched folder itself", top, "*", "@", true, false, {},
         {"@/h.txt", "@/deep/d.txt"}, "2 files selected for editing (1 subdirectory)"},
        {"patterns reaching into one", {"w.txt", "@/", "@/h.txt", "a/", "a/@/", "a/@/h.txt"},
         "*.txt; @/*.txt; a/@/*.txt; ./@/h.txt", "", false, false, {}, {"w.txt"},
         "1 file selected for editing (0 subdirectories)"},
        {"patterns reaching into one, included",
         {"w.txt", "@/", "@/h.txt", "a/", "a/@/", "a/@/h.txt"}, "*.txt; @/*.txt; a/@/*.txt", "",
         false, true, {}, {"w.txt", "@/h.txt", "a/@/h.txt"},
         "3 files selected for editing (0 subdirectories)"},
        {"an excluded name stays excluded when included", top, "*; @/*", "", true, true, {"@"},
         {"w.txt"}, "1 file selected for editing (0 subdirectories)"},
    };
    const auto substituted = [](std::string text, std::string_view name) {
        // Replaces every "@" until none is found, so a name put in must not contain "@" itself or
        // the loop would not end.
        for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, name);
        return text;
    };
    int run = 0;
    for (const std::string_view name : kVersionControlFolders) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + ": " + c.name);
            // Each run gets a numbered folder, run0/, run1/ and so on, inside the one temporary
            // folder, so trees of different cases do not mix. The final "/" lets entries be
            // appended directly.
            const std::string root = m_tmp / ("run" + std::to_string(run++) + "/");
            test::MakeFolder(root);
            for (const std::string& entry : c.tree) {
                const std::string path = root + substituted(entry, name);
                if (entry.back() == '/') test::MakeFolder(path);
                else test::WriteFile(path, "");
            }
            std::vector<std::string> exclude;
            for (const std::string& pattern : c.exclude) exclude.push_back(substituted(pattern, name));
            // An empty searched text leaves the root of the case; "@" makes the version-control
            // folder itself the one searched.
            CGatherInputs inputs{substituted(c.filter, name), root + substituted(c.searched, name),
                                 c.bSubfolders, m_bCancel, exclude};
            inputs.bIncludeVcs = c.bIncludeVcs;
            CRecordingHost host;
            GatherJob(host, inputs);
            Lines expected;
            // The order can be written down in the table because no case that walks subfolders has
            // two of them side by side.
            for (const std::string& file : c.found) expected.push_back(root + substituted(file, name));
            EXPECT_EQ(host.files, expected);
            EXPECT_EQ(host.status[kStatusFiles], c.result);
        }
    }

}

// Version-control folders are known by their exact names: other spellings and longer
// names are folders like any other.
TEST_F(GatherJobTest, FoldersNamedNearlyAsVersionControlFoldersAreSearched) {
    // These names differ by case (.Git, cvs), by added characters (.github, .svn2, _darcs_) or by
    // a missing dot (hg). Excluded patterns ignore case, but the built-in names do not.
    Make({"w.txt", ".Git/", ".Git/a.txt", ".github/", ".github/b.txt", "cvs/", "cvs/c.txt",
          ".svn2/", ".svn2/d.txt", "_darcs_/", "_darcs_/e.txt", "hg/", "hg/f.txt"});
    Run("*.txt", true);
    Lines found = m_host.files;
    std::sort(found.begin(), found.end());  // the subfolders come in the listing's order
    EXPECT_EQ(found, Items({".Git/a.txt", ".github/b.txt", ".svn2/d.txt", "_darcs_/e.txt",
                            "cvs/c.txt", "hg/f.txt", "w.txt"}));
    // One file in each of the six folders and w.txt beside them make 7.
    EXPECT_EQ(m_host.status[kStatusFiles],
              "7 files selected for editing (6 subdirectories)");
}

TEST_F(GatherJobTest, AddingTwiceListsEveryFileTwiceAtTheEnd) {
    Make({"a.htm", "s/", "s/b.htm"});
    Run("*.htm", true);
    // Clears the log but not the list, so the second run starts with two files already there and
    // its inserts begin at 2.
    m_host.log.clear();
    Run("*.htm", true);
    EXPECT_EQ(m_host.files, Items({"a.htm", "s/b.htm", "a.htm", "s/b.htm"}));
    EXPECT_EQ(m_host.Lines("insert"), (Lines{Insert(2, "a.htm"), Insert(3, "s/b.htm")}));
    // The number of files is that of the whole list, both runs together, while the subfolders are
    // those of the last run alone.
    EXPECT_EQ(m_host.status[kStatusFiles],
              "4 files selected for editing (1 subdirectory)");
}

TEST_F(GatherJobTest, FolderTextWithOrWithoutTrailingSlashGivesTheSameRun) {
    Make({"a.htm", "s/", "s/b.htm"});
    std::string folder = m_tmp.path();
    // The path ends in "/", which is taken off here to get the bare form; the other two spellings
    // are built from it.
    folder.pop_back();
    for (const std::string& text : {folder, folder + "/", folder + "//"}) {
        SCOPED_TRACE(text);
        CRecordingHost host;
        GatherJob(host, {"*.htm", text, true, m_bCancel});
        EXPECT_EQ(host.files, Items({"a.htm", "s/b.htm"}));
        EXPECT_EQ(host.status[kStatusFiles],
                  "2 files selected for editing (1 subdirectory)");
    }
}

TEST_F(GatherJobTest, EmptyFolderTextSearchesTheRoot) {
#ifdef _WIN32
    GTEST_SKIP() << "Linux only: the root folder \"/\"";
#else
    Make({"a.htm"});
    // A pattern that reaches from "/" into the temporary folder shows where the search began.
    Run(m_tmp.path().substr(1) + "*.htm", "", false);
    // The root and the folders named in the pattern join to the usual full path, with no doubled
    // slash.
    EXPECT_EQ(m_host.files, Items({"a.htm"}));
#endif
}

TEST_F(GatherJobTest, FolderThatCannotBeSearchedAddsNothingAndShowsNoMessage) {
    Make({"file.htm"});
    // A folder that does not exist and a plain file given as the folder must both look like a
    // search that found nothing, down to the last text and the controls given back.
    for (const std::string& folder : {m_tmp / "missing", m_tmp / "file.htm"}) {
        for (const bool bSubfolders : {false, true}) {
            SCOPED_TRACE(folder + (bSubfolders ? " with subfolders" : ""));
            CRecordingHost host;
            GatherJob(host, {"*.*", folder, bSubfolders, m_bCancel});
            EXPECT_EQ(host.log, (Lines{
                                    "started 0: Searching for subdirectories to use...",
                                    "stage: 0 subdirectories will be searched",
                                    "finished 0: 0 files selected for editing (0 subdirectories)",
                                }));
            EXPECT_EQ(host.status[kStatusEdits], "0 changes made in 0 files");
            EXPECT_TRUE(host.bControlsEnabled);
        }
    }
}

TEST_F(GatherJobTest, UnreadableSubfolderAddsNothing) {
#ifdef _WIN32
    GTEST_SKIP() << "Linux only: mode bits";
#else
    // Permission bits do not stop root, so the locked folder would be read and its file listed.
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads a folder of mode 000; FolderBeyondThePathLimitAddsNothing "
                        "covers an unreadable folder for root";
    Make({"a.htm", "locked/", "locked/b.htm"});
    ASSERT_EQ(chmod((m_tmp / "locked").c_str(), 0), 0);
    Run("*.htm", true);
    EXPECT_EQ(m_host.files, Items({"a.htm"}));
    // The locked folder is still counted, since its parent lists it; it just yields no files.
    EXPECT_EQ(m_host.status[kStatusFiles],
              "1 file selected for editing (1 subdirectory)");
    // A folder that cannot be read is passed over without a message.
    EXPECT_TRUE(m_host.fileAccessMessages.empty());
#endif
}

#ifndef _WIN32
// A chain of long-named folders whose deepest path is longer than the system allows:
// that folder cannot be opened by its path, not even by root.
class CTooDeepChain {
public:
    // Goes down one level at a time through open descriptors: mkdirat and openat take a name
    // relative to the parent, so no call has to pass the long path. Each level adds 251
    // characters, the name and a "/". With a base of 20 characters and a PATH_MAX of 4096, 17
    // levels give 20 + 17 * 251 = 4287 and end the loop.
    explicit CTooDeepChain(const std::string& base) : m_name(250, 'd') {
        std::size_t length = base.size();
        int fd = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // Ends with the first folder whose length reaches the limit, so the folders above it can
        // still be opened by path.
        while (fd >= 0 && length < PATH_MAX) {
            if (mkdirat(fd, m_name.c_str(), 0755) != 0) break;
            const int next = openat(fd, m_name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            // The parent is stored before fd moves on, which keeps the list in order from the base
            // down. If openat failed, the last entry is -1, and the destructor still removes the
            // folder just made through its parent.
            m_fds.push_back(fd);
            fd = next;
            length += m_name.size() + 1;
        }
        // Pushed even when it is -1, so the list has at least one entry and back() and front() are
        // valid in the destructor.
        m_fds.push_back(fd);
        m_bDeep = fd >= 0 && length >= PATH_MAX;
        if (m_bDeep) {
            // A matching file lies in the deepest folder, so an empty result there means that the
            // folder was not searched and not that it had nothing to offer.
            const int file = openat(fd, "deep.htm", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            m_bDeep = file >= 0 && close(file) == 0;
        }
    }
    // Takes the chain down from the inside out, because a folder has to be empty before it can be
    // removed, and by name from the parent's descriptor, because the full path is too long. With
    // 18 descriptors the loop handles indexes 17 down to 1; the base at index 0 is closed but not
    // removed.
    ~CTooDeepChain() {
        unlinkat(m_fds.back(), "deep.htm", 0);
        for (std::size_t i = m_fds.size(); i-- > 1;) {
            close(m_fds[i]);
            unlinkat(m_fds[i - 1], m_name.c_str(), AT_REMOVEDIR);
        }
        close(m_fds.front());
    }
    bool IsDeep() const { return m_bDeep; }
    // The first descriptor belongs to the base, which is not a folder of the chain.
    int Folders() const { return static_cast<int>(m_fds.size()) - 1; }

private:
    std::string m_name;
    std::vector<int> m_fds;  // the base, then each folder of the chain
    bool m_bDeep = false;
};
#endif

TEST_F(GatherJobTest, FolderBeyondThePathLimitAddsNothing) {
#ifdef _WIN32
    GTEST_SKIP() << "Linux only: the path length limit of Linux";
#else
    Make({"a.htm"});
    // A local of the test, so it is destroyed before the fixture's temporary folder and has
    // removed its folders by then.
    const CTooDeepChain chain(m_tmp.path());
    // Without a chain that is deep enough the checks below would say nothing about the limit.
    ASSERT_TRUE(chain.IsDeep());
    Run("*.htm", true);
    // The deepest folder is counted, since its parent lists it, but yields nothing.
    EXPECT_EQ(m_host.files, Items({"a.htm"}));
    EXPECT_EQ(m_host.status[kStatusFiles],
              "1 file selected for editing (" + std::to_string(chain.Folders()) +
                  " subdirectories)");
    EXPECT_TRUE(m_host.fileAccessMessages.empty());
#endif
}

TEST_F(GatherJobTest, LinkBackToAnAncestorIsNotWalkedAgain) {
#ifdef _WIN32
    GTEST_SKIP() << "Linux only: symbolic links";
#else
    const struct {
        const char* name;
        std::string target;  // of the link sub/deep/link
        bool bAbsolute;      // the target is taken inside the temporary folder
    } cases[] = {
        {"to itself", ".", false},
        {"to its parent", "..", false},
        {"to the searched folder", "../..", false},
        {"to itself, absolute", "sub/deep", true},
        {"to the searched folder, absolute", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTempFolder tmp;
        MakeTree(tmp, {"a.htm", "sub/", "sub/b.htm", "sub/deep/"});
        // A relative target is resolved from sub/deep, where the link is: "../.." is the searched
        // folder. An absolute one is put below the temporary folder, so the empty target is that
        // folder itself.
        Link(c.bAbsolute ? tmp / c.target : c.target, tmp / "sub/deep/link");
        CRecordingHost host;
        GatherJob(host, {"*.htm", tmp.path(), true, m_bCancel});
        EXPECT_EQ(host.files, (Lines{tmp / "a.htm", tmp / "sub/b.htm"}));
        // The link is not even counted: sub and sub/deep are the two subfolders.
        EXPECT_EQ(host.Shown(kStatusFiles),
                  (Lines{
                      "Searching for subdirectories to use...",
                      "2 subdirectories will be searched",
                      "2 files selected for editing (2 subdirectories)",
                  }));
    }
#endif
}

TEST_F(GatherJobTest, TwoLinksToOneFolderAreBothWalked) {
#ifdef _WIN32
    GTEST_SKIP() << "Linux only: symbolic links";
#else
    // The real folder lies outside the searched tree, so its file can be reached through the links
    // alone.
    CTempFolder elsewhere;
    test::MakeFolder(elsewhere / "x");
    test::WriteFile(elsewhere / "x/f.htm", "");
    Link(elsewhere / "x", m_tmp / "l1");
    Link(elsewhere / "x", m_tmp / "l2");
    Run("*.htm", true);
    EXPECT_EQ(m_host.files.size(), 2u);
    Lines expected;
    // A folder is refused when it is its own ancestor, not because it was visited before, so both
    // links are walked. The listed paths keep the names of the links and not that of the folder
    // behind them.
    for (const std::string& name : ListingOrder(m_tmp.path())) expected.push_back(name + "/f.htm");
    EXPECT_EQ(m_host.files, Items(expected));
    EXPECT_EQ(m_host.status[kStatusFiles],
              "2 files selected for editing (2 subdirectories)");
#endif
}

TEST_F(GatherJobTest, NameThatIsNotUtf8KeepsItsBytes) {
#ifdef _WIN32
    GTEST_SKIP() << "Linux only: names of raw bytes; Windows names are UTF-16";
#else
    // The bytes E9 and FF are not valid UTF-8 where they are placed here, so a conversion on the
    // way would change the name and the path would no longer reach the file.
    Make({"caf\xe9.htm", "d\xff/", "d\xff/x.htm"});
    Run("*.htm", true);
    EXPECT_EQ(m_host.files, Items({"caf\xe9.htm", "d\xff/x.htm"}));
#endif
}

TEST_F(GatherJobTest, CancelEndsTheJobAtOnceAndKeepsWhatWasAdded) {
    Make({"a.htm", "b.htm", "c.html", "sub/", "sub/d.htm"});
    const Lines earlier{"/earlier"};
    // An uncancelled run gives the complete list; every cancelled run below must end with the
    // beginning of it.
    CRecordingHost full;
    full.files = earlier;
    CGatherInputs fullInputs{"*.htm; *.html", m_tmp.path(), true, m_bCancel};
    fullInputs.nListedBefore = 1;
    GatherJob(full, fullInputs);
    // The earlier item and the four matches; the cases below count on these five places.
    ASSERT_EQ(full.files.size(), 5u);

    const struct {
        const char* name;
        bool bSubfolders;
        const char* cancelAt;  // the request during which Cancel is pressed
        std::size_t kept;      // items of the full run that stay, the earlier one included
    } cases[] = {
        {"before the folder walk", true, "started 0: Searching for subdirectories to use...", 1},
        {"before the search, without subfolders", false,
         "started 0: Searching for subdirectories to use...", 1},
        {"before the first folder is searched", true,
         "stage: 1 subdirectory will be searched", 1},
        {"between two entries", true, "insert 1:", 2},
        {"between two patterns", true, "insert 2:", 3},
        {"between two folders", true, "insert 3:", 4},
        {"before the last search", true, "insert 4:", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> bCancel{false};
        CRecordingHost host;
        host.files = earlier;
        // Sets the flag while the host is handling a request, as a press of Cancel during that
        // request would. The job has to notice it once the request returns.
        host.onRequest = [&](const std::string& request) {
            // Compares the beginning of the request, so "insert 1:" fits whatever path follows.
            if (request.rfind(c.cancelAt, 0) == 0) bCancel = true;
        };
        CGatherInputs inputs{"*.htm; *.html", m_tmp.path(), c.bSubfolders, bCancel};
        inputs.nListedBefore = 1;
        GatherJob(host, inputs);
        // The file whose insert was under way stays: a cancel during "insert 2:" keeps the earlier
        // item and two files, 3 in all.
        EXPECT_EQ(host.files, Lines(full.files.begin(), full.files.begin() + c.kept));
        ASSERT_FALSE(host.log.empty());
        // The request that brought the cancel must be the last one logged, so a cancelled job
        // sends no closing text either.
        EXPECT_EQ(host.log.back().rfind(c.cancelAt, 0), 0u) << "a request after the cancel: "
                                                              << host.log.back();
    }
}

}  // namespace
}  // namespace qf
