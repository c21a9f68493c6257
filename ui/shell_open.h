#pragma once
// Opening a document with the program the desktop associates with it. Never a shell
// command line: the path goes to the desktop as a file URL.

#include <functional>
#include <string>

namespace qf {

// Asks the desktop to open the file; the outcome is not reported.
void OpenDocument(const std::string& path);

// With a hook installed, OpenDocument hands it the path instead (for tests).
void SetOpenDocumentHook(std::function<void(const std::string& path)> hook);

}  // namespace qf
