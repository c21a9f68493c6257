// The About box and the "Open Quillforge Here" verb it switches, against a temporary
// HKEY_CLASSES_ROOT hive.

#include <sys/stat.h>

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/about_dlg.h"
#include "app/explorer_verb.h"
#include "app/shell_dialog_ids.h"
#include "platform/paths.h"
#include "settings/registry_key.h"
#include "tests/settings/hive_fixture.h"
#include "tests/support/temp_folder.h"
#include "ui/dialog_template.h"
#include "ui/text_conversion.h"

namespace qf {
namespace {

using test::CrLf;

// VerbSections spells this path out again inside its raw strings, so the two must be changed
// together.
constexpr const char* kProgram = "/opt/quillforge/bin/quillforge";

// The header that every hive text below begins with; the other sections are appended to it.
const std::string kEmptyHive = CrLf({"REGEDIT4", ""});

// The sections of a root's "shell" key and the keys above it ("Directory", "Drive").
std::string ShellSections(const std::string& root) {
    // Neither key has a value of its own, so each is just its heading and an empty line.
    return CrLf({"[HKEY_CLASSES_ROOT\\" + root + "]", "", "[HKEY_CLASSES_ROOT\\" + root + "\\shell]", ""});
}

// The sections of one verb registered for kProgram.
std::string VerbSections(const std::string& root) {
    // Inside a value the hive text escapes quotes with a backslash, so the command reads back as
    // the program and %1, each in plain double quotes. The keys above the verb are not included;
    // ShellSections gives those.
    return CrLf({
        "[HKEY_CLASSES_ROOT\\" + root + "\\shell\\Quillforge]",
        R"(@="Open Quillforge Here")",
        "",
        "[HKEY_CLASSES_ROOT\\" + root + "\\shell\\Quillforge\\command]",
        R"(@="\"/opt/quillforge/bin/quillforge\" \"%1\"")",
        "",
    });
}

// Another program's verb, which registering and unregistering leave alone.
const std::string kOtherVerb = CrLf({"[HKEY_CLASSES_ROOT\\Directory\\shell\\Other]", R"(@="Open Other Here")", ""});

// Tests compare the hive as one string, so the order of the sections counts: a key comes before
// its subkeys, Other before Quillforge, and Directory before Drive.
const std::string kRegisteredHive = kEmptyHive + ShellSections("Directory") + kOtherVerb +
                                    VerbSections("Directory") + ShellSections("Drive") + VerbSections("Drive");
// The "shell" keys and their roots stay behind after unregistering, even where registering was
// what created them.
const std::string kUnregisteredHive = kEmptyHive + ShellSections("Directory") + kOtherVerb + ShellSections("Drive");
const std::string kFolderVerbOnlyHive = kEmptyHive + VerbSections("Directory");
const std::string kDriveVerbOnlyHive = kEmptyHive + VerbSections("Drive");

// GoogleTest builds a new fixture object for each test, so m_userFolders is set up and torn down
// around every one, and no test sees a hive another has written.
class AboutBoxTest : public ::testing::Test {
protected:
    std::string Folder() const { return m_userFolders.ConfigHome() + "/quillforge/"; }
    std::string HivePath() const { return Folder() + "HKEY_CLASSES_ROOT.reg"; }
    void WriteHive(const std::string& text) const {
        // A failed ASSERT leaves only this helper, not the test that called it, and it compiles
        // only because the helper returns void.
        ASSERT_TRUE(EnsureFolder(Folder()));
        test::WriteFile(HivePath(), text);
    }
    std::string ReadHive() const { return test::ReadFile(HivePath()); }

    // An About box, initialised and shown.
    std::unique_ptr<CAboutDlg> OpenBox() const {
        auto box = std::make_unique<CAboutDlg>();
        box->OnInitDialog();
        box->show();
        return box;
    }
    static QPushButton* Switch(const CAboutDlg& box) {
        return Control<QPushButton>(&box, IDC_REGISTER_EXPLORER);
    }
    static std::string Caption(const CAboutDlg& box) { return FromQt(Switch(box)->text()); }

private:
    test::CScopedUserFolders m_userFolders;
};

TEST_F(AboutBoxTest, ShowsTheVersionTheNoticesAndOkButNoSwitch) {
    auto box = OpenBox();
    EXPECT_EQ(box->windowTitle(), "About Quillforge");
    std::vector<std::string> texts;
    for (const QLabel* label : box->findChildren<QLabel*>())
        if (label->pixmap().isNull()) texts.push_back(FromQt(label->text()));
    EXPECT_EQ(texts, (std::vector<std::string>{"Quillforge version " QF_VERSION, "Copyright \u00a9 Tidewright",
                                                "MIT License",
                                                "Donation and support information:\nthe Tidewright web site"}));
    EXPECT_FALSE(Control<QLabel>(box.get(), IDI_QUILLFORGE)->pixmap().isNull());
    EXPECT_EQ(box->findChild<QGroupBox*>()->title(), "License information...");
    QPushButton* ok = Control<QPushButton>(box.get(), IDOK);
    EXPECT_TRUE(ok->isVisible());
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_FALSE(Switch(*box)->isVisible());
    // A screenshot for a person to look at; nothing is asserted about it.
    box->grab().save(QStringLiteral(QF_SCREENSHOT_DIR "/about-box.png"));

    ok->click();
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(box->result(), QDialog::Accepted);
}

// The license panel holds LICENSE whole, which a reader scrolls through and cannot change.
TEST_F(AboutBoxTest, TheLicensePanelShowsTheLicenseFile) {
    auto box = OpenBox();
    auto* license = Control<QPlainTextEdit>(box.get(), IDC_LICENSE_TEXT);
    ASSERT_NE(license, nullptr);
    // toPlainText() separates lines with a bare \n, so this equality also needs LICENSE to be
    // stored with LF line ends.
    EXPECT_EQ(FromQt(license->toPlainText()), test::ReadFile(QF_LICENSE_FILE));
    EXPECT_THAT(FromQt(license->toPlainText()),
                ::testing::StartsWith("MIT License\n\nCopyright (c) 2026 the Quillforge authors\n"));
    EXPECT_TRUE(license->isVisible());
    EXPECT_TRUE(license->isReadOnly());
    // A maximum above 0 means the text is taller than the panel, so there is something to scroll.
    EXPECT_GT(license->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(license->horizontalScrollBar()->maximum(), 0);  // lines wrap at the box's width
}

TEST_F(AboutBoxTest, TheCaptionFollowsTheFolderVerbAlone) {
    const struct {
        const char* name;
        std::string hive;
        const char* caption;
    } cases[] = {
        {"both verbs", kRegisteredHive, kUnregisterCaption},
        {"folder verb only", kFolderVerbOnlyHive, kUnregisterCaption},
        {"drive verb only", kDriveVerbOnlyHive, kRegisterCaption},
        {"neither", kEmptyHive, kRegisterCaption},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteHive(c.hive);
        // A new box is opened for each case after its hive is written, since the caption must come
        // from the hive found at opening. With only the drive verb present it still offers to
        // register.
        EXPECT_EQ(Caption(*OpenBox()), c.caption);
    }
}

TEST_F(AboutBoxTest, RegisterAndUnregisterWriteAndRemoveExactlyTheFourKeys) {
    WriteHive(kEmptyHive + kOtherVerb);
    EXPECT_TRUE(RegisterExplorerVerb(kProgram));
    // Four keys are added, the verb and its command under both Directory and Drive, and the other
    // program's verb keeps its exact text.
    EXPECT_EQ(ReadHive(), kRegisteredHive);
    EXPECT_TRUE(UnregisterExplorerVerb());
    EXPECT_EQ(ReadHive(), kUnregisteredHive);
    // Nothing left to remove: the first key to open is missing.
    EXPECT_FALSE(UnregisterExplorerVerb());
    EXPECT_EQ(ReadHive(), kUnregisteredHive);
}

TEST_F(AboutBoxTest, TheSwitchRegistersTheRunningProgramAndUnregistersIt) {
    auto box = OpenBox();
    ASSERT_EQ(Caption(*box), kRegisterCaption);
    // The switch is hidden here, yet click() still works: it needs an enabled button, not a
    // visible one.
    Switch(*box)->click();
    EXPECT_EQ(Caption(*box), kUnregisterCaption);
    for (const char* key : {"Directory\\shell\\Quillforge\\command", "Drive\\shell\\Quillforge\\command"}) {
        SCOPED_TRACE(key);
        CRegistryKey command;
        ASSERT_EQ(command.Open(HKEY_CLASSES_ROOT, key, KEY_READ), ERROR_SUCCESS);
        std::string value;
        EXPECT_EQ(command.ReadText(value, "", 4096), ERROR_SUCCESS);
        // The box registers the program that is running, here the test itself, so the expected
        // command is built from ProgramPath() and not from kProgram.
        EXPECT_EQ(value, "\"" + ProgramPath() + "\" \"%1\"");
    }
    Switch(*box)->click();
    EXPECT_EQ(Caption(*box), kRegisterCaption);
    EXPECT_FALSE(IsExplorerVerbRegistered());
}

TEST_F(AboutBoxTest, AMissingDriveVerbStopsUnregisteringWithTheCaptionUnchanged) {
    WriteHive(kFolderVerbOnlyHive);
    auto box = OpenBox();
    ASSERT_EQ(Caption(*box), kUnregisterCaption);
    Switch(*box)->click();
    EXPECT_EQ(Caption(*box), kUnregisterCaption);
    // The folder verb is already gone when the missing drive verb stops the work, and nothing puts
    // it back. The keys above it now have sections of their own, although the starting text named
    // only the verb's keys.
    EXPECT_EQ(ReadHive(), kEmptyHive + ShellSections("Directory"));
}

TEST_F(AboutBoxTest, AHiveThatCannotBeWrittenStopsRegisteringAtTheFirstKey) {
    WriteHive(kEmptyHive);
    // Mode 0444 takes write permission from the owner as well. Only the file is changed, not its
    // folder, so the refusal has to come from the file's own mode.
    ASSERT_EQ(chmod(HivePath().c_str(), 0444), 0);
    auto box = OpenBox();
    Switch(*box)->click();
    EXPECT_EQ(Caption(*box), kRegisterCaption);
    EXPECT_EQ(ReadHive(), kEmptyHive);
}

TEST(VerbCommandLine, QuotesTheProgramAndThePlaceholder) {
    // The accepted paths come back in double quotes, followed by a quoted %1, with spaces and
    // non-ASCII bytes unchanged. Every path that could not survive the quoting or the
    // substitution, or is not absolute, gives an empty command line.
    const struct {
        const char* name;
        std::string program;
        std::string commandLine;  // "" when the path is never registered
    } cases[] = {
        {"plain path", kProgram, R"("/opt/quillforge/bin/quillforge" "%1")"},
        {"spaces", "/home/ann/My Tools/quillforge", R"("/home/ann/My Tools/quillforge" "%1")"},
        {"non-ASCII bytes", "/opt/caf\xc3\xa9/quillforge", "\"/opt/caf\xc3\xa9/quillforge\" \"%1\""},
        {"a double quote would end the quoting", "/opt/a\"b/quillforge", ""},
        {"a backslash would escape the closing quote", "/opt/tools\\/quillforge", ""},
        {"a percent sign would be substituted", "/opt/%1/quillforge", ""},
        {"a line break", "/opt/a\nb/quillforge", ""},
        {"relative path", "quillforge", ""},
        {"no path", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VerbCommandLine(c.program), c.commandLine);
    }
}

TEST_F(AboutBoxTest, AProgramPathThatCannotBeQuotedIsNeverRegistered) {
    WriteHive(kEmptyHive);
    EXPECT_FALSE(RegisterExplorerVerb("/opt/a\"b/quillforge"));
    // The whole hive is unchanged, so the path is refused before even the "shell" keys above the
    // verb are created.
    EXPECT_EQ(ReadHive(), kEmptyHive);
}

}  // namespace
}  // namespace qf
