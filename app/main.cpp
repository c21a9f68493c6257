/*
 * Answers --version without creating the application object; otherwise that object takes the
 * command line and supplies the exit code.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "app/build_texts.h"
#include "app/quillforge_app.h"

int main(int argc, char** argv) {
    if (qf::AsksForVersion(std::vector<std::string>(argv + 1, argv + argc))) {
        std::fputs(qf::VersionLine(), stdout);
        return 0;
    }
    qf::CQuillforgeApp app(argc, argv);
    return app.InitInstance();
}
