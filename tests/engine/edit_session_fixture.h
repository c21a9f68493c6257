#pragma once
// A temporary folder of files, a private journal folder, and an edit session whose
// file-access messages are recorded instead of shown.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/file_edits.h"
#include "platform/fault_seam.h"
#include "tests/support/temp_folder.h"

namespace qf::test {

class EditSessionTest : public ::testing::Test {
protected:
    void TearDown() override { SetFileOpHook({}); }

    std::string File(const std::string& name, std::string_view content) {
        const std::string path = temp / name;
        WriteFile(path, content);
        return path;
    }

    CScopedUserFolders folders;
    CTempFolder temp;
    std::vector<std::string> messages;
    std::vector<std::string> reasons;
    CEditSession session{[this](const std::string& path, const std::string& reason) {
                             messages.push_back(path);
                             reasons.push_back(reason);
                         },
                         folders.JournalFolder()};
};

}  // namespace qf::test
