#include "app/quillforge_app.h"

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace qf {
namespace {

TEST(FolderArgument, FirstArgumentNotASwitchThatExists) {
    test::CTempFolder temp;
    test::WriteFile(temp / "file.txt", "x");
    const std::string folder = temp.path();
    const struct {
        std::vector<std::string> arguments;
        std::string folder;
    } cases[] = {
        {{}, ""},
        {{folder}, folder},
        {{"-x", folder}, folder},           // a switch is skipped
        {{temp / "missing", folder}, ""},   // only the first argument counts
        {{temp / "file.txt"}, temp / "file.txt"},  // a file's path is taken as it is
        {{"/"}, "/"},                       // an absolute path is no switch
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments.front());
        EXPECT_EQ(FolderArgument(c.arguments), c.folder);
    }
}

TEST(RestoredFilesMessage, NamesEveryFile) {
    EXPECT_EQ(RestoredFilesMessage({"/a.txt", "/b.txt"}),
              "Quillforge was stopped while it was rewriting files. The former content of these "
              "files has been put back:\n\n/a.txt\n/b.txt");
}

}  // namespace
}  // namespace qf
