#pragma once
// The gather job: every file under a folder whose name matches the filter, appended
// to the end of the selected-file list, with its progress and counts in status part 0.

#include <atomic>
#include <string>
#include <vector>

#include "selection/job_host.h"

namespace qf {

struct CGatherInputs {
    std::string strFilter;  // the filter text, e.g. "*.htm; *.html"
    std::string strFolder;  // the folder to search; empty means "/", a trailing "/" is optional
    bool bIncludeSubdirectories = false;
    // Set on the dialog's thread by Cancel, read by the worker before every folder,
    // every search and every directory entry.
    const std::atomic<bool>& bCancelRequested;
    // Folders below the searched one whose name matches one of these patterns (as the
    // filter's patterns match) are neither searched nor walked; a pattern holding "/"
    // ("12/debug", no leading or trailing "/") is matched against the folder's path
    // below the searched one instead. The searched folder itself is never skipped. The
    // window passes none.
    std::vector<std::string> excludeFolders = {};
    // Folders below the searched one named as a version-control folder
    // (kVersionControlFolders) are skipped in the same way unless this is set; the
    // searched folder itself is searched whatever its name.
    bool bIncludeVcs = false;
    // The length of the selected-file list when the job starts, taken on the window's
    // thread: the first file found goes to this index.
    int nListedBefore = 0;
};

// Runs on the worker; it tells 'host' what it finds and how far it has come.
//
// Folders are searched breadth first (the folder, then its subfolders in the order
// the file system lists them, then theirs), and within a folder pattern by pattern.
// Hidden files and folders are included (but for the skipped ones above, which no
// pattern reaches into either), folders are never listed as files, and
// nothing is sorted or compared with what the list holds: a file matched twice is
// listed twice. Links to folders are followed, except a link back to one of its own
// ancestors, which would lead round for ever. A folder that cannot be read adds
// nothing and shows no message.
//
// Items go to index (nListedBefore + items added so far); when items were removed
// meanwhile that index lies past the end and the host appends.
//
// A normal end is told with OnJobFinished. When the job finds the cancel flag set it
// returns at once and tells nothing more: the items added so far stay, and Cancel
// puts the controls and texts right.
void GatherJob(IJobHost& host, const CGatherInputs& inputs);

}  // namespace qf
