#include "tests/batch/batch_process.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace qf::test {

CBatchResult RunBatchTool(const std::vector<std::string>& args, const std::string& input,
                          const std::string& workingDir) {
    return RunProcess(QF_BATCH_EXE, args, input, workingDir);
}

std::map<std::string, CEntryState> TreeState(const std::string& root) {
    static std::map<std::string, CEntryState>* states;
    static std::size_t rootLength;
    std::map<std::string, CEntryState> collected;
    states = &collected;
    rootLength = root.size();
    nftw(root.c_str(),
         [](const char* path, const struct stat* st, int type, FTW*) {
             CEntryState state;
             state.mode = st->st_mode;
             state.inode = st->st_ino;
             state.mtimeNs = st->st_mtim.tv_sec * 1000000000LL + st->st_mtim.tv_nsec;
             if (type == FTW_F) {
                 state.bytes = ReadFile(path);
             } else if (type == FTW_SL) {
                 char target[4096];
                 const ssize_t n = readlink(path, target, sizeof target);
                 if (n > 0) state.bytes.assign(target, static_cast<std::size_t>(n));
             }
             const std::string full(path);
             (*states)[full.size() > rootLength ? full.substr(rootLength) : "."] = state;
             return 0;
         },
         32, FTW_PHYS);
    return collected;
}

}  // namespace qf::test
