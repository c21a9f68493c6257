#include "app/quillforge_app.h"
#include "engine/journal.h"
#include "settings/settings.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

TEST(FolderArgument, FirstArgumentNotASwitchThatExists) {
    test::CTempFolder temp;
    test::WriteFile(temp / "file.txt", "x");
    const std::string folder = temp.path();
    const struct {
        std::vector<std::string> arguments;
        std::string folder;
    } cases[] = {
        {{}, ""},
        {{folder}, folder},
        {{"-x", folder}, folder},           // a switch is skipped
        {{temp / "missing", folder}, ""},   // only the first argument counts
        {{temp / "file.txt"}, temp / "file.txt"},  // a file's path is taken as it is
        {{"/"}, "/"},                       // an absolute path is no switch
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments.front());
        EXPECT_EQ(FolderArgument(c.arguments), c.folder);
    }
}

TEST(AsksForVersion, AnyArgumentThatIsExactlyTheSwitch) {
    const struct {
        std::vector<std::string> arguments;
        bool bVersion;
    } cases[] = {
        {{}, false},
        {{"--version"}, true},
        {{"/tmp", "--version"}, true},
        {{"-version"}, false},
        {{"--versions"}, false},
        {{"/tmp/--version"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments.back());
        EXPECT_EQ(AsksForVersion(c.arguments), c.bVersion);
    }
}

// The program answers --version before Qt starts: a platform that cannot start (no
// display on a server) does not stop it.
TEST(VersionSwitch, TheWindowPrintsTheProjectVersionWithoutADisplay) {
    const char* former = std::getenv("QT_QPA_PLATFORM");
    const std::string kept = former ? former : "";
    ::setenv("QT_QPA_PLATFORM", "no-such-platform", 1);
    const test::CProcessResult result = test::RunProcess(QF_WINDOW_EXE, {"--version"});
    if (former) ::setenv("QT_QPA_PLATFORM", kept.c_str(), 1);
    else ::unsetenv("QT_QPA_PLATFORM");
    EXPECT_EQ(result.out, "quillforge " QF_VERSION "\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.nExitStatus, 0);
}

TEST(PlaybackMessage, TellsEveryFile) {
    using Kind = CPlaybackNotice::Kind;
    EXPECT_EQ(PlaybackMessage({{Kind::Restored, "/a.txt", ""},
                               {Kind::Kept, "/b.txt", "/s/kept/b.txt.1.former"}}),
              "Quillforge was stopped while it was rewriting files:\n\n"
              "An interrupted edit was undone; the former content is back in: /a.txt\n"
              "An interrupted edit of /b.txt was not undone, since the file has changed or "
              "been replaced since; its former content is kept in: /s/kept/b.txt.1.former");
}

// The box at the window's start names every hive that could not be read whole.
TEST(SettingsNoticeMessage, NamesEveryNotice) {
    EXPECT_EQ(SettingsNoticeMessage({"/c/HKEY_CURRENT_USER.reg: unreadable lines skipped (copy in "
                                     "/c/HKEY_CURRENT_USER.reg.damaged)"}),
              "Not all of your settings could be read; every setting that could was kept.\n\n"
              "/c/HKEY_CURRENT_USER.reg: unreadable lines skipped (copy in "
              "/c/HKEY_CURRENT_USER.reg.damaged)");
}

}  // namespace
}  // namespace qf
