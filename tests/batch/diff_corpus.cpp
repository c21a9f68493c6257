/*
 * Builds the trees that the diff tests edit, reads them back for comparison and runs shell
 * commands in them. Both readers filter one TreeState snapshot by entry type, so regular files and
 * links are compared separately. The roots are joined to names as plain text and must end in "/".
 */
#include "tests/batch/diff_corpus.h"

#include <cstdlib>
#include <filesystem>
#include <utility>

#include "tests/batch/batch_process.h"
#include "tests/support/temp_folder.h"

namespace qf::test {
namespace {

// Awkward names and contents, and what the edits make of them.
const std::vector<std::pair<std::string, std::string>> kCorpus = {
    {"with space.txt", "a old b\n"},
    {"tab\there.txt", "old\n"},
    {"caf\xe9 latin-1.txt", "old caf\xe9\n"},
    {"quote\"and\\backslash.txt", "old\n"},
    {"no final break.txt", "first\nold"},
    {"crlf.txt", "one\r\nold\r\nthree\r\n"},
    {"empty result.txt", "drop me"},
    {"sub dir/deep.txt", "x\nold\n"},
    {"unchanged.txt", "nothing\n"},
};

}  // namespace

const std::vector<std::string> kDiffCorpusEdits = {"--replace", "old", "NEW",
                                                   "--replace", "drop me", ""};

void BuildDiffCorpus(const std::string& root) {
    MakeFolder(root);
    MakeFolder(root + "sub dir");
    for (const auto& [name, content] : kCorpus) WriteFile(root + name, content);
}

// The targets are relative, so each copy's links stay inside that copy and their texts compare
// equal between copies.
void BuildLinkTree(const std::string& root) {
    MakeFolder(root);
    MakeFolder(root + "real");
    WriteFile(root + "real/README", "one\ntwo\n");
    std::filesystem::create_symlink("README", root + "real/FAQ");
    std::filesystem::create_directory_symlink("real", root + "alias");
}

std::map<std::string, std::string> TreeLinks(const std::string& root) {
    std::map<std::string, std::string> links;
    for (const auto& [path, state] : TreeState(root))
        if (state.type == std::filesystem::file_type::symlink) links[path] = state.bytes;
    return links;
}

// The walk does not descend into linked folders, so a link tree gives just "real/README", with
// nothing under "alias".
std::map<std::string, std::string> FileBytes(const std::string& root) {
    std::map<std::string, std::string> files;
    for (const auto& [path, state] : TreeState(root))
        if (state.IsFile()) files[path] = state.bytes;
    return files;
}

// The "&&" keeps the command from running elsewhere when cd fails. The variable is set for the
// first program in the command only. A result of 0 means success.
int RunIn(const std::string& folder, const std::string& command) {
    const std::string line = "cd '" + folder + "' && GIT_CEILING_DIRECTORIES='" + folder +
                             "..' " + command + " >/dev/null 2>&1";
    return std::system(line.c_str());
}

bool HaveGitAndPatch() {
    return std::system("command -v git >/dev/null && command -v patch >/dev/null") == 0;
}

}  // namespace qf::test
