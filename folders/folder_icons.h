#pragma once
// The pictures of the folder tree: a drive for the root item and a folder for every
// other item, each showing its closed picture normally and its open picture while the
// item is selected.

#include <QIcon>

namespace qf {

struct CFolderIcons {
    QIcon drive;
    QIcon folder;
};

// Small pictures from the desktop's icon theme; a picture the theme lacks is drawn.
CFolderIcons LoadFolderIcons();

}  // namespace qf
