// quillforge-batch-docs FOLDER: writes the manual page quillforge-batch.1 and the bash
// completion quillforge-batch into FOLDER, both made from the option table that
// --help is made from. Run by the build.

#include <cstdio>
#include <string>

#include "batch/help_text.h"

namespace {

bool WriteText(const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: quillforge-batch-docs FOLDER\n");
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    if (!WriteText(folder + "quillforge-batch.1", qf::BatchManualPage(QF_VERSION)) ||
        !WriteText(folder + "quillforge-batch", qf::BatchCompletionScript())) {
        std::perror("quillforge-batch-docs");
        return 1;
    }
    return 0;
}
