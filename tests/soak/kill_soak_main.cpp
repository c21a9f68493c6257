// The kill soak from the command line, with its figures:
//   kill_soak [KILLS] [SMALL_FILES] [LARGE_FILES] [LARGE_MIB] [SEED]

#include <cstdlib>
#include <iostream>

#include "tests/soak/kill_soak.h"
#include "tests/support/temp_folder.h"

int main(int argc, char** argv) {
    qf::test::CKillSoakOptions options;
    options.strBatchExe = QF_BATCH_EXE;
    // Arguments are positional, so setting a later one means giving those before it as well; one
    // left out keeps its default.
    if (argc > 1) options.nKills = std::atoi(argv[1]);
    if (argc > 2) options.nSmallFiles = std::atoi(argv[2]);
    if (argc > 3) options.nLargeFiles = std::atoi(argv[3]);
    // Shifting by 20 turns MiB into bytes: 8 becomes 8388608, which is also the default.
    if (argc > 4) options.nLargeBytes = std::strtoull(argv[4], nullptr, 10) << 20;
    if (argc > 5) options.nSeed = static_cast<unsigned>(std::atoi(argv[5]));

    // Declared before the soak runs and destroyed after it, so it covers the runs of the tool that
    // RunKillSoak makes.
    qf::test::CScopedUserFolders userFolders;  // the journal and settings stay in it
    const auto figures = qf::test::RunKillSoak(options, &std::cout);
    std::cout << "kills survived: " << figures.nKills << "\n"
              << "files caught half written: " << figures.nTornFiles << "\n"
              << "files the playback restored: " << figures.nRestoredFiles << "\n"
              << "files lost: " << figures.nLostFiles << "\n"
              << "jobs completed after kills: " << figures.nJobsCompleted << "\n";
    for (const auto& problem : figures.problems) std::cout << "PROBLEM: " << problem << "\n";
    // Success needs both an empty problem list and no lost file; files merely caught half written
    // do not fail the run.
    return figures.problems.empty() && figures.nLostFiles == 0 ? 0 : 1;
}
