#pragma once
// Opening a document with the program the desktop associates with it. Never a shell
// command line: the path goes to the desktop as a file URL.

#include <functional>
#include <string>

class QWidget;

namespace qf {

enum class OpenOutcome {
    Opened,     // the desktop took the request
    Missing,    // no file at the path: nothing was asked of the desktop
    NoProgram,  // the desktop could start no program for it
};

// Asks the desktop to open the file.
OpenOutcome OpenDocument(const std::string& path);

// Opens the file; when that fails, says so in a box owned by 'owner': the path that
// was tried, and why it could not be opened.
void OpenDocumentOrSay(QWidget* owner, const std::string& path);

// The text of that box for a failed outcome.
std::string OpenFailureText(const std::string& path, OpenOutcome outcome);

// With a hook installed, OpenDocument hands it the path and returns what it returns,
// asking nothing of the file system or the desktop (for tests).
void SetOpenDocumentHook(std::function<OpenOutcome(const std::string& path)> hook);

}  // namespace qf
