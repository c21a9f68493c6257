// Another process appends numbered lines to a large log, without asking for its lock,
// while the batch tool edits it: afterwards every line it appended is in the file, or
// the file is named as failed and the exit status is 1.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/batch/batch_process.h"
#include "tests/support/child_process.h"
#include "tests/support/killed_child.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

// The appender: "appended N" lines, one write each with O_APPEND, about every 0.3 ms,
// until the stop file appears; then the number of lines on standard error.
const test::CChildWork kAppender("append-numbered-lines", [](const std::vector<std::string>& args) {
    const std::string& path = args.at(0);
    const std::string& stop = args.at(1);
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) std::exit(3);
    long count = 0;
    // A bound, so that it ends even if the test never makes the stop file.
    for (; count < 1000000 && access(stop.c_str(), F_OK) != 0; ++count) {
        const std::string line = "appended " + std::to_string(count) + "\n";
        if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) std::exit(4);
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    close(fd);
    std::fprintf(stderr, "%ld\n", count);
});

// About 20 MiB of lines, each naming the host that the edit replaces.
std::string BigLog(bool edited) {
    constexpr long kLines = 540000;
    std::string log;
    log.reserve(kLines * 40);
    char line[64];
    for (long i = 0; i < kLines; ++i) {
        std::snprintf(line, sizeof line, "%07ld connect to %s port 22 ok\n", i,
                      edited ? "h" : "old-host");
        log += line;
    }
    return log;
}

struct AppenderCase {
    const char* name;
    bool bAppender;
};

void PrintTo(const AppenderCase& c, std::ostream* os) { *os << c.name; }

class AppenderTest : public ::testing::TestWithParam<AppenderCase> {
protected:
    test::CScopedUserFolders folders;
    test::CTempFolder temp;
};

TEST_P(AppenderTest, EveryAppendedLineStaysOrTheFileIsNamedFailed) {
    const std::string path = temp / "h.log";
    const std::string stop = temp / "stop";
    const std::string former = BigLog(false);
    test::WriteFile(path, former);

    test::CRunningProcess appender;
    if (GetParam().bAppender) {
        ASSERT_TRUE(appender.Start(test::OwnProgramPath(),
                                   {"--qf-child-work", "append-numbered-lines", "-1", "-", path, stop},
                                   temp / "appender.err"));
        // The edit starts once the appender is under way.
        while (std::filesystem::file_size(path) == former.size())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const test::CBatchResult run =
        test::RunBatchTool({"--report", "--replace", "old-host", "h", path});
    test::WriteFile(stop, "");
    long appended = 0;
    if (GetParam().bAppender) {
        ASSERT_EQ(appender.Wait(), 0);
        appended = std::stol(test::ReadFile(temp / "appender.err"));
        ASSERT_GT(appended, 0);
    }

    // The file is the log, edited or as it was, and after it every appended line, in
    // order.
    const std::string after = test::ReadFile(path);
    std::string lines;
    for (long i = 0; i < appended; ++i) lines += "appended " + std::to_string(i) + "\n";
    if (run.nExitStatus == 0) {
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, "Updated\t" + path + "\n1 change made in 1 file\n");
        EXPECT_TRUE(after == BigLog(true) + lines) << "an appended line is lost";
        return;
    }
    EXPECT_EQ(run.nExitStatus, 1) << run.err;
    EXPECT_EQ(run.out, "Failed\t" + path + "\n0 changes made in 1 file\n");
    if (run.err == "quillforge-batch: " + path +
                       ": it changed while it was being edited; it is left as it is\n") {
        EXPECT_TRUE(after == former + lines) << "the file was not left as it was";
        return;
    }
    // Caught only once the edit's bytes were written: the file was not cut.
    EXPECT_EQ(run.err, "quillforge-batch: " + path +
                           ": it changed while it was being written, and may hold the edit's "
                           "bytes and another program's mixed; nothing was cut off it\n");
    EXPECT_TRUE(after.ends_with(lines)) << "an appended line is lost";
}

INSTANTIATE_TEST_SUITE_P(
    BigLog, AppenderTest,
    ::testing::Values(AppenderCase{"Alone", false}, AppenderCase{"WithAnAppender", true}),
    [](const ::testing::TestParamInfo<AppenderCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qf
