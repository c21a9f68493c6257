/*
 * Starts the batch executable for a test and records a folder tree as a map that two calls can
 * compare. TreeState describes the folder itself first, then walks everything below it, passing
 * both through one lambda so that they are recorded alike.
 */
#include "tests/batch/batch_process.h"

#include <gtest/gtest.h>

#include "tests/support/file_facts.h"
#include "tests/support/temp_folder.h"

namespace qf::test {

CBatchResult RunBatchTool(const std::vector<std::string>& args, const std::string& input,
                          const std::string& workingDir) {
    return RunProcess(QF_BATCH_EXE, args, input, workingDir);
}

std::map<std::string, CEntryState> TreeState(const std::string& root) {
    namespace fs = std::filesystem;
    std::map<std::string, CEntryState> collected;
    const auto look = [&](const fs::path& path, const std::string& name) {
        CEntryState state;
        const fs::file_status status = fs::symlink_status(path);
        state.type = status.type();
        state.perms = status.permissions();
        // A link is described by itself, not by its target, so a dangling one is recorded too; its
        // node and mtime keep their defaults.
        if (fs::is_symlink(status)) {
            state.bytes = fs::read_symlink(path).generic_string();
        } else {
            state.node = FactsOf(path.generic_string()).node;
            state.mtime = fs::last_write_time(path);
            if (fs::is_regular_file(status)) state.bytes = ReadFile(path.generic_string());
        }
        collected[name] = state;
    };
    // The folder itself without its closing "/", which Windows refuses for a time.
    fs::path folder(root);
    if (!folder.has_filename()) folder = folder.parent_path();
    if (!fs::exists(fs::symlink_status(folder))) return collected;  // nothing there: no entry
    look(folder, ".");
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        const std::string full = entry.path().generic_string();
        // Cutting root's length turns "/t/dry/sub/x" into "sub/x" for root "/t/dry/"; without the
        // closing "/" the key would be "/sub/x".
        look(entry.path(), full.substr(root.size()));
    }
    return collected;
}

}  // namespace qf::test
