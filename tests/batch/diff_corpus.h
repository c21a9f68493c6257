#pragma once
// A small tree of awkward file names and contents for the diff tests, and the means to
// apply a diff to it with git and patch.

#include <map>
#include <string>
#include <vector>

namespace qf::test {

// The edits the corpus is made for: replace "old" with "NEW", and "drop me" with nothing.
// As quillforge-batch options:
extern const std::vector<std::string> kDiffCorpusEdits;

// Writes the corpus below 'root' (ending in "/"): every name matches "*.txt", one file
// lies in a subfolder, and one holds nothing the edits change.
void BuildDiffCorpus(const std::string& root);

// One file reached by four paths below 'root' (ending in "/"): real/README ("one\ntwo\n"),
// the link real/FAQ -> README, and the folder link alias -> real.
void BuildLinkTree(const std::string& root);

// The regular files below 'root', by path relative to it, with their bytes.
std::map<std::string, std::string> FileBytes(const std::string& root);

// The symbolic links below 'root', by path relative to it, with their targets.
std::map<std::string, std::string> TreeLinks(const std::string& root);

// Runs a shell command in 'folder', quietly; its exit status. Git never takes a
// repository above the folder for its own.
int RunIn(const std::string& folder, const std::string& command);

// Whether git and patch can be run.
bool HaveGitAndPatch();

}  // namespace qf::test
