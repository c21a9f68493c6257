// What saving does to the rest of a hive file: keys and values the program does not
// know are kept, the other root's hive is not touched, a linked hive stays linked.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/registry_types.h"
#include "settings/settings.h"
#include "tests/settings/hive_fixture.h"

namespace qf {
namespace {

using test::CrLf;
using test::ReadFile;
using test::WriteFile;

using HiveFile = test::CHiveFixture;

// The input mixes forms that the save has to normalize: LF becomes CR LF, keys come out sorted,
// the parent keys Software and Tidewright gain their own sections, and the comment line goes. Data
// survives in canonical form: dword:ff becomes 000000ff, the hex bytes turn lower case on one
// joined line, and the lone backslash in C:\temp is written doubled. Extra keeps its place ahead
// of the values the program writes.
TEST_F(HiveFile, SavingKeepsEveryOtherKeyAndValue) {
    WriteHive(
        "REGEDIT4\n"
        "\n"
        "; written by hand\n"
        "[HKEY_CURRENT_USER\\Software\\Tidewright\\Quillforge]\n"
        "\"Extra\"=hex(2):25,00,00\n"
        "\"WorkingDir\"=\"/old\"\n"
        "[HKEY_CURRENT_USER\\Software\\Zeta]\n"
        "@=\"default\"\n"
        "\"Bin\"=hex:DE,ad,\\\n"
        "  be,ef\n"
        "\"Multi\"=hex(7):61,00,00,00\n"
        "\"Path\"=\"C:\\temp \\\"x\\\"\"\n"
        "[HKEY_CURRENT_USER\\Software\\Alpha]\n"
        "\"N\"=dword:ff\n");

    ASSERT_EQ(SaveSettings(CSettings{}), ERROR_SUCCESS);
    EXPECT_EQ(ReadHive(),
              CrLf({
                  "REGEDIT4",
                  "",
                  "[HKEY_CURRENT_USER\\Software]",
                  "",
                  "[HKEY_CURRENT_USER\\Software\\Alpha]",
                  R"("N"=dword:000000ff)",
                  "",
                  "[HKEY_CURRENT_USER\\Software\\Tidewright]",
                  "",
                  "[HKEY_CURRENT_USER\\Software\\Tidewright\\Quillforge]",
                  R"("Extra"=hex(2):25,00,00)",
              }) + test::DefaultSettingsValues() +
                  CrLf({
                  "",
                  "[HKEY_CURRENT_USER\\Software\\Zeta]",
                  R"(@="default")",
                  R"("Bin"=hex:de,ad,be,ef)",
                  R"("Multi"=hex(7):61,00,00,00)",
                  R"("Path"="C:\\temp \"x\"")",
                  "",
              }));
}

TEST_F(HiveFile, SavingLeavesTheOtherRootAlone) {
    const std::string classes = CrLf({"REGEDIT4", "", "[HKEY_CLASSES_ROOT\\Directory]", ""});
    WriteHive("");  // makes the folder
    WriteFile(Folder() + "HKEY_CLASSES_ROOT.reg", classes);
    // With its own hive gone, the save has to create that file while the other root's file lies
    // next to it.
    unlink(HivePath().c_str());

    ASSERT_EQ(SaveSettings(CSettings{}), ERROR_SUCCESS);
    EXPECT_EQ(ReadFile(Folder() + "HKEY_CLASSES_ROOT.reg"), classes);
}

TEST_F(HiveFile, LinkedHiveIsReplacedAtItsTarget) {
#ifdef _WIN32
    GTEST_SKIP() << "Linux only: symbolic links and mode bits";
#else
    const test::CTempFolder dotfiles;
    const std::string target = dotfiles / "hkcu.reg";
    WriteFile(target, CrLf({"REGEDIT4", ""}));
    // An unusual mode, so that the check after the save can tell a kept mode from one given to a
    // new file.
    chmod(target.c_str(), 0640);
    WriteHive("");
    // symlink fails when the name exists, so the file that WriteHive made has to go first.
    unlink(HivePath().c_str());
    ASSERT_EQ(symlink(target.c_str(), HivePath().c_str()), 0);

    ASSERT_EQ(SaveSettings(CSettings{}), ERROR_SUCCESS);
    struct stat st;
    // lstat looks at the link itself; stat would follow it and report a regular file even if the
    // link had survived.
    ASSERT_EQ(lstat(HivePath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(test::StatOf(target).st_mode & 07777, 0640u);
    EXPECT_EQ(LoadSettings(), CSettings{});
    // Reads the target by its own path, which shows that the new values went through the link.
    EXPECT_NE(ReadFile(target).find("\"ShowReport\"=dword:00000001"), std::string::npos);
#endif
}

}  // namespace
}  // namespace qf
