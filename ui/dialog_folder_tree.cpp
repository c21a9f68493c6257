// The main dialog's side of the folder tree: "Use E&xplorer" fills or empties it, and
// its selection sets the folder in "From where".

#include <QCheckBox>
#include <QComboBox>

#include "ui/busy_cursor.h"
#include "ui/quillforge_dlg.h"
#include "ui/raw_text_combo.h"

namespace qf {

void CQuillforgeDlg::ApplyUseExplorer(bool checked) {
    // Filling, emptying and selecting all pass through OnTreeSelChanged; the folder
    // the user had goes back afterwards.
    const std::string remembered = m_strWorkingDir;
    if (checked) {
        BeginWaitCursor();
        m_folderTree->setEnabled(true);
        m_dirTree.ShowDrives();
        m_dirTree.SelectPath(m_strWorkingDir);
        EndWaitCursor();
    } else {
        m_dirTree.DeleteAllItems();
        m_folderTree->setEnabled(false);
    }
    m_strWorkingDir = remembered;
    SetRawEditText(m_folder, m_strWorkingDir);
}

void CQuillforgeDlg::OnUseExplorer() { ApplyUseExplorer(m_useExplorer->isChecked()); }

void CQuillforgeDlg::OnTreeSelChanged(QTreeWidgetItem* item) {
    m_strWorkingDir = CDirTreeCtrl::ItemPath(item);
    SetRawEditText(m_folder, m_strWorkingDir);
}

}  // namespace qf
