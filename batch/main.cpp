// quillforge-batch: the edits of the Quillforge window from the command line.

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "batch/batch_options.h"
#include "batch/batch_run.h"
#include "batch/help_text.h"
#include "platform/program_arguments.h"
#include "platform/std_streams.h"
#include "platform/stop_signals.h"

int main(int argc, char** argv) {
    using namespace qf;
    UseBinaryStandardStreams();
    // Lists and reports can be long: a pipe or file gets them in large writes, a
    // terminal line by line.
    BufferStandardOutput();
    PrepareConsoleOutput();

    const std::vector<std::string> given = ProgramArguments(argc, argv);
    const std::vector<std::string_view> args(given.begin(), given.end());
    const CParsedArguments parsed = ParseArguments(args);
    int status = kExitSuccess;
    switch (parsed.action) {
        case BatchAction::Help:
            std::fputs(BatchHelpText().c_str(), stdout);
            break;
        case BatchAction::Version:
            std::printf("%s %s\n", kBatchProgram.data(), QF_VERSION);
            break;
        case BatchAction::UsageError:
            std::fprintf(stderr, "%s\n", UsageErrorLine(parsed.strError).c_str());
            status = kExitUsage;
            break;
        case BatchAction::Run:
            InstallStopSignals();
            try {
                status = RunBatch(parsed.options);
            } catch (const std::exception& error) {
                std::fprintf(stderr, "%s: %s\n", kBatchProgram.data(), error.what());
                status = kExitFileFailed;
            }
            break;
    }
    status = FinishOutput(status);
    // A reader that went away is told once on standard error; the status says how the
    // run ended.
    if (StopRequest() == kStopBrokenPipe && status == kExitSuccess)
        status = StopExitStatus(kStopBrokenPipe);
    return status;
}
