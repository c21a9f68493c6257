// Every checked-in fuzz input, run once through its target: what a fuzzer once found
// stays fixed, and the targets' properties hold on the seeds. A broken property aborts
// the test.

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fuzz/fuzz_targets.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace fuzz {
void PrintTo(const CFuzzTargetEntry& entry, std::ostream* os) { *os << entry.name; }
}  // namespace fuzz
namespace {

std::vector<std::string> CorpusFiles(std::string_view target) {
    const std::string folder = std::string(QF_FUZZ_CORPUS_DIR "/") + std::string(target) + "/";
    std::vector<std::string> files;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') files.push_back(folder + entry->d_name);
        closedir(dir);
    }
    std::sort(files.begin(), files.end());
    return files;
}

class SeedCorpus : public ::testing::TestWithParam<fuzz::CFuzzTargetEntry> {};

TEST_P(SeedCorpus, EverySeedKeepsTheProperty) {
    const auto files = CorpusFiles(GetParam().name);
    ASSERT_FALSE(files.empty()) << "no seeds for " << GetParam().name;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const std::string bytes = test::ReadFile(file);
        EXPECT_EQ(GetParam().target(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, SeedCorpus, ::testing::ValuesIn(fuzz::kFuzzTargets),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qf
