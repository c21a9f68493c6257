#pragma once
// The application object: owns the Qt application, reads the command line, plays
// back an interrupted rewrite, and runs the main dialog until it ends.

#include <QApplication>

#include <memory>
#include <string>
#include <vector>

namespace qf {

class CQuillforgeApp {
public:
    CQuillforgeApp(int& argc, char** argv);

    // Runs the tool; returns the process's exit code.
    int InitInstance();

private:
    std::unique_ptr<QApplication> m_application;
    std::vector<std::string> m_arguments;  // after the program's name, as raw bytes
};

// The folder the tool opens with: the first argument that does not begin with "-",
// kept as given when something exists at that path (a file's path included), else
// nothing.
std::string FolderArgument(const std::vector<std::string>& arguments);

// True when an argument is "--version": the program then prints VersionLine() and ends,
// before Qt starts, so that it needs no display.
bool AsksForVersion(const std::vector<std::string>& arguments);

}  // namespace qf
