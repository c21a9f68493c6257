/*
 * Lays out the About box and the splash window as constant tables, which the dialogs pass to
 * BuildDialog before fetching controls by id. The tables live as long as the program, so the
 * references handed out stay valid.
 */
#include "app/shell_dialog_templates.h"

#include "app/shell_dialog_ids.h"

namespace qf {
namespace {

using K = ControlKind;

// Rows with id 0 share that number, so code cannot fetch one of them by id.
const CControlTemplate kAboutControls[] = {
    {IDOK, K::PushButton, "OK", 153, 81, 50, 14},
    {IDI_QUILLFORGE, K::Picture, "", 4, 4, 20, 20},
    {0, K::Label, "Quillforge version " QF_VERSION, 29, 5, 89, 8},
    {0, K::Label, "Copyright \u00a9 Tidewright", 29, 15, 100, 8},
    {0, K::GroupBox, "License information...", 6, 29, 198, 48},
    {IDC_LICENSE_TITLE, K::Label, "MIT License", 12, 38, 185, 9},
    // The whole license, read-only and scrolled (the About box fills it in).
    {IDC_LICENSE_TEXT, K::MultiLineEdit, "", 12, 49, 185, 25},
    {IDC_SUPPORT, K::Label, "Donation and support information:\nthe Tidewright web site", 6, 80, 142, 16},
    {IDC_REGISTER_EXPLORER, K::PushButton, "Register in &Explorer", 133, 7, 70, 14, kHidden},
};

const CControlTemplate kSplashControls[] = {
    {IDB_SPLASH, K::Picture, "", 0, 0, 271, 156},
};

// The OK button ends at 153 + 50 = 203 and 81 + 14 = 95, inside the box's 209 by 100.
const CDialogTemplate kAbout = {209, 100, "About Quillforge", kAboutControls};
const CDialogTemplate kSplash = {271, 156, "", kSplashControls};

}  // namespace

const CDialogTemplate& AboutDialogTemplate() { return kAbout; }
const CDialogTemplate& SplashDialogTemplate() { return kSplash; }

}  // namespace qf
