/*
 * Builds the About box from its control table, then fills in what the table cannot hold: the icon,
 * the license text and the click handlers. The constructor creates every control, so the register
 * button exists before DoModal has OnInitDialog read the registry and set its caption. After that
 * a successful click flips the caption, which is the only record of the state that the next click
 * goes by.
 */
#include "app/about_dlg.h"

#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/build_texts.h"
#include "app/explorer_verb.h"
#include "app/shell_dialog_ids.h"
#include "app/shell_dialog_templates.h"
#include "ui/app_icon.h"

namespace qf {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) { BuildWindow(); }

void CAboutDlg::BuildWindow() {
    BuildDialog(this, AboutDialogTemplate(), DialogFont());
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowIcon(AppIcon());

    auto* icon = Control<QLabel>(this, IDI_QUILLFORGE);
    icon->setPixmap(AppIcon().pixmap(32, 32));
    icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* licenseTitle = Control<QLabel>(this, IDC_LICENSE_TITLE);
    licenseTitle->setAlignment(Qt::AlignCenter);
    licenseTitle->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* license = Control<QPlainTextEdit>(this, IDC_LICENSE_TEXT);
    license->setReadOnly(true);
    license->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    license->setPlainText(QString::fromUtf8(LicenseText()));

    auto* ok = Control<QPushButton>(this, IDOK);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    m_registerButton = Control<QPushButton>(this, IDC_REGISTER_EXPLORER);
    // The box is the connection's context object, so the handler is dropped with it and cannot run
    // on a destroyed box.
    connect(m_registerButton, &QPushButton::clicked, this, [this] { OnRegisterExplorer(); });
}

void CAboutDlg::OnInitDialog() {
    // A second DoModal on the same box keeps the caption that clicks have left, without another
    // look at the registry.
    if (m_bInitialised) return;
    m_bInitialised = true;
    UpdateRegisterButton();
}

int CAboutDlg::DoModal() {
    OnInitDialog();
    return exec();
}

void CAboutDlg::UpdateRegisterButton() {
    m_registerButton->setText(QString::fromUtf8(IsExplorerVerbRegistered() ? kUnregisterCaption
                                                                          : kRegisterCaption));
}

void CAboutDlg::OnRegisterExplorer() {
    // The caption alone decides; the registry is not asked again.
    if (m_registerButton->text() == QString::fromUtf8(kRegisterCaption)) {
        // An empty ProgramPath() makes the registration return false, so the caption stays and the
        // next click tries again.
        if (RegisterExplorerVerb(ProgramPath())) m_registerButton->setText(QString::fromUtf8(kUnregisterCaption));
    } else {
        if (UnregisterExplorerVerb()) m_registerButton->setText(QString::fromUtf8(kRegisterCaption));
    }
}

}  // namespace qf
