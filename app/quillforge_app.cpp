#include "app/quillforge_app.h"

#include "app/about_dlg.h"
#include "platform/memory_trim.h"
#include "app/splash_dlg.h"
#include "engine/journal.h"
#include "platform/paths.h"
#include "settings/settings.h"
#include "ui/message_box.h"
#include "ui/quillforge_dlg.h"
#include "ui/text_conversion.h"

namespace qf {

CQuillforgeApp::CQuillforgeApp(int& argc, char** argv)
    : m_application(std::make_unique<QApplication>(argc, argv)) {
    // QApplication has taken its own options out of argv.
    for (int i = 1; i < argc; ++i) m_arguments.emplace_back(argv[i]);
    QApplication::setApplicationName(QStringLiteral("quillforge"));
    KeepLargeBlocksApart();
    // No display name: the platform would add it to every title, which names the
    // program already ("Quillforge - Results").
}

std::string FolderArgument(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        if (argument.empty() || argument[0] == '-') continue;
        return ExistingPath(argument);
    }
    return {};
}

bool AsksForVersion(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments)
        if (argument == "--version") return true;
    return false;
}

int CQuillforgeApp::InitInstance() {
    const std::vector<CPlaybackNotice> notices = PlayBackJournal(StateFolder());
    if (!notices.empty()) ShowErrorMessage(nullptr, ToQt(PlaybackMessage(notices)));

    CQuillforgeDlg dialog;  // loads the settings
    const std::vector<std::string> settingsNotices = TakeSettingsNotices();
    if (!settingsNotices.empty()) ShowErrorMessage(nullptr, ToQt(SettingsNoticeMessage(settingsNotices)));
    dialog.m_createSplash = ShowSplash;
    dialog.m_runAbout = [](QWidget*) {
        CAboutDlg about;  // no owner: centred on the screen
        about.DoModal();
    };
    const std::string folder = FolderArgument(m_arguments);
    if (!folder.empty()) dialog.m_strWorkingDir = folder;
    dialog.DoModal();
    return 0;
}

}  // namespace qf
