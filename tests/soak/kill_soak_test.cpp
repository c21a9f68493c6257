// A short kill soak: a few kills into a small corpus lose nothing, and a later run
// completes the job (tests/soak/run.sh runs the long one).

#include <gtest/gtest.h>

#include "tests/soak/kill_soak.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

TEST(KillSoak, KilledRunsLoseNoFileAndALaterRunCompletes) {
    test::CScopedUserFolders userFolders;
    test::CKillSoakOptions options;
    options.strBatchExe = QF_BATCH_EXE;
    options.nKills = 6;
    options.nKillsPerJob = 3;
    options.nSmallFiles = 200;
    options.nLargeFiles = 1;
    options.nLargeBytes = 2u << 20;
    const auto figures = test::RunKillSoak(options);
    EXPECT_EQ(figures.problems, std::vector<std::string>{});
    EXPECT_EQ(figures.nLostFiles, 0);
    EXPECT_EQ(figures.nKills, 6);
    EXPECT_GE(figures.nJobsCompleted, 2);  // the timing run and at least one after kills
    EXPECT_EQ(figures.nRestoredFiles, figures.nTornFiles);
}

}  // namespace
}  // namespace qf
