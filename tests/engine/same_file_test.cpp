// Which of a file's paths it is edited under: the first that passes through no
// symbolic link, else the first; a path that cannot be looked up is a file of its own.

#include "engine/same_file.h"

#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace qf {
namespace {

using ::testing::ElementsAre;

class SameFileTest : public ::testing::Test {
protected:
    test::CTempFolder temp;
};

TEST_F(SameFileTest, HardLinksAndRepeatsGoToTheFirstEntry) {
    test::WriteFile(temp / "a.txt", "a");
    test::WriteFile(temp / "b.txt", "b");
    std::filesystem::create_hard_link(temp / "a.txt", temp / "hard.txt");
    EXPECT_THAT(PrimaryEntries({temp / "hard.txt", temp / "b.txt", temp / "gone.txt",
                                temp / "a.txt", temp / "gone.txt", temp / "b.txt"}),
                ElementsAre(0, 1, 2, 0, 4, 1));
    EXPECT_TRUE(PrimaryEntries({}).empty());
}

#ifndef _WIN32
// Symbolic links need a right on Windows that tests do not have.
TEST_F(SameFileTest, APathThroughNoLinkIsChosen) {
    namespace fs = std::filesystem;
    test::MakeFolder(temp / "real");
    test::WriteFile(temp / "real/a.txt", "a");
    fs::create_symlink("a.txt", temp / "real/link.txt");
    fs::create_directory_symlink("real", temp / "alias");
    fs::create_symlink("nowhere.txt", temp / "dangling.txt");
    const std::string top = fs::canonical(temp.path()).generic_string() + "/";

    const struct {
        std::string path;
        bool bDirect;
    } paths[] = {
        {top + "real/a.txt", true},
        {top + "real/./a.txt", true},
        {top + "real//a.txt", true},
        {top + "alias/../real/a.txt", true},  // ".." is taken by name, as the list names it
        {top + "real/link.txt", false},
        {top + "alias/a.txt", false},
        {top + "dangling.txt", false},
        {top + "gone.txt", false},
        {"", false},
    };
    for (const auto& c : paths) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ReachesFileDirectly(c.path), c.bDirect);
    }

    EXPECT_THAT(PrimaryEntries({top + "alias/a.txt", top + "real/link.txt", top + "real/a.txt",
                                top + "alias/link.txt"}),
                ElementsAre(2, 2, 2, 2));
    EXPECT_THAT(PrimaryEntries({top + "alias/a.txt", top + "real/link.txt"}), ElementsAre(0, 0));
}
#endif

}  // namespace
}  // namespace qf
