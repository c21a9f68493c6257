// Loading the settings from hives with many values: the time to read a hive of 80,000,
// 674,000 and 1,000,000 values in the settings key, as the window and the batch tool do
// at their start. Run: hive_load_bench [VALUES...]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/paths.h"
#include "settings/settings.h"

namespace {

// Processor time of the whole process, all threads together, so it can exceed the wall time.
double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// WorkingDir comes after all the numbered values, so finding it shows that the load got to the end
// of the hive.
std::string HiveOf(long values) {
    std::string hive = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Tidewright\\Quillforge]\r\n";
    for (long i = 0; i < values; ++i) hive += "\"Value" + std::to_string(i) + "\"=dword:00000001\r\n";
    return hive + "\"WorkingDir\"=\"/srv/www\"\r\n";
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<long> counts;
    for (int i = 1; i < argc; ++i) counts.push_back(std::atol(argv[i]));
    if (counts.empty()) counts = {80000, 674000, 1000000};

    // A writable array, because mkdtemp puts the real name over the X's.
    char folder[] = "/tmp/qf-hive-bench-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    // Must be set before LoadSettings, so that the generated hive is read instead of the user's
    // own settings.
    setenv("XDG_CONFIG_HOME", folder, 1);
    const std::string hivePath = std::string(folder) + "/quillforge/HKEY_CURRENT_USER.reg";
    qf::EnsureFolder(std::string(folder) + "/quillforge");

    std::printf("%-10s %-10s %-10s %-10s\n", "values", "MiB", "wall s", "cpu s");
    // Each round overwrites the same hive file; building and writing it stay outside the timed
    // part.
    for (long count : counts) {
        const std::string hive = HiveOf(count);
        if (FILE* file = std::fopen(hivePath.c_str(), "wb")) {
            std::fwrite(hive.data(), 1, hive.size(), file);
            std::fclose(file);
        }
        // Taken before the wall clock starts and read again after it stops, so the processor
        // figure spans slightly more than the load.
        const double cpu = CpuSeconds();
        const auto wall = std::chrono::steady_clock::now();
        const qf::CSettings settings = qf::LoadSettings();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - wall;
        std::printf("%-10ld %-10.1f %-10.3f %-10.3f%s\n", count, hive.size() / 1048576.0, took.count(),
                    CpuSeconds() - cpu, settings.m_strWorkingDir == "/srv/www" ? "" : "  (not read!)");
    }
    // rmdir removes only empty folders, hence the order: file, inner folder, outer folder.
    std::remove(hivePath.c_str());
    std::string quillforge = std::string(folder) + "/quillforge";
    rmdir(quillforge.c_str());
    rmdir(folder);
    return 0;
}
