#pragma once
// The folder the window last saved, when there really is one.

#include <string>

namespace qf {

// True, with the folder text, when the settings hold a folder that was read as the
// window reads it (at most 255 bytes, not empty). False on a fresh account, when the
// value is missing or unreadable, and when it is too long: the window would then fall
// back to "/", which the batch tool never searches unasked.
bool ReadSavedFolder(std::string& folder);

}  // namespace qf
