// Runs stopped from outside as users stop them (Ctrl-C, a terminate request, a closed
// terminal, a reader that went away, a kill), runs started at the same moment, and a
// wall clock set wrong: every run stays kept and undoable, and the newest is the one
// that ended last. Each case drives the real executable through a shell.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "settings/registry_key.h"
#include "settings/settings.h"
#include "tests/batch/batch_process.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

using test::ReadFile;
using test::RunBatchTool;
using test::WriteFile;

constexpr int kFiles = 6000;  // the report outgrows a pipe and the tool's own buffer

std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

void SetUndoRuns(std::uint32_t runs) {
    CRegistryKey key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, kSettingsKey, nullptr, REG_OPTION_NON_VOLATILE,
                         KEY_ALL_ACCESS, nullptr, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(key.WriteNumber(runs, "UndoRuns"), ERROR_SUCCESS);
    ASSERT_EQ(key.Close(), ERROR_SUCCESS);
}

class InterruptedRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = temp / "tree/";
        test::MakeFolder(dir);
    }
    void MakeFiles(int count, const std::string& text) {
        for (int i = 0; i < count; ++i) WriteFile(File(i), text);
    }
    std::string File(int i) const { return dir + "f" + std::to_string(i) + ".txt"; }
    // How many of the files hold each text.
    std::map<std::string, int> Contents(int count) const {
        std::map<std::string, int> contents;
        for (int i = 0; i < count; ++i) ++contents[ReadFile(File(i))];
        return contents;
    }
    // The tool's command line for an edit of the tree, for a shell.
    std::string EditCommand(const std::string& from, const std::string& to) const {
        return std::string(Quote(QF_BATCH_EXE)) + " -s -f " + Quote(dir) +
               " -t '*.txt' --report --replace " + Quote(from) + " " + Quote(to);
    }
    // Runs the edit with its report going into a pipe that the shell reads one line of,
    // sends 'signal' to the tool (it is then surely editing, its report blocked on the
    // pipe), reads the rest and prints the tool's exit status.
    test::CProcessResult EditStoppedBy(const std::string& signal, const std::string& from,
                                       const std::string& to) {
        const std::string fifo = temp / "report.fifo";
        const std::string script =
            "set -u; mkfifo " + Quote(fifo) + "; " + EditCommand(from, to) + " > " + Quote(fifo) +
            " 2> " + Quote(temp / "err") + " & tool=$!; exec 3< " + Quote(fifo) +
            "; read -r first <&3; kill -" + signal + " $tool; cat <&3 > /dev/null; wait $tool; "
            "echo $?";
        test::CProcessResult result = test::RunProcess("/bin/bash", {"-c", script});
        result.err = ReadFile(temp / "err");
        return result;
    }
    std::vector<std::string> RunLines() { return Lines(RunBatchTool({"--runs"}).out); }

    test::CScopedUserFolders folders;
    test::CTempFolder temp;
    std::string dir;
};

struct CStopCase {
    const char* signal;
    const char* status;
};

class StopSignalTest : public InterruptedRunTest,
                       public ::testing::WithParamInterface<CStopCase> {};

// Run A changes every file; run B is stopped halfway. B is kept, stopped, and newest:
// one undo gives back A's text in every file, a second the text before A.
TEST_P(StopSignalTest, StoppedRunIsKeptAndUndoneFirst) {
    MakeFiles(kFiles, "v1\n");
    ASSERT_EQ(RunBatchTool({"-q", "-s", "-f", dir, "-t", "*.txt", "--replace", "v1", "v2"}).nExitStatus, 0);

    const test::CProcessResult stopped = EditStoppedBy(GetParam().signal, "v2", "v3");
    EXPECT_EQ(stopped.out, std::string(GetParam().status) + "\n");
    // The workers may have edited every file before the stop came, their report still
    // on its way through the pipe: what counts is that all of it is told and kept.
    const std::map<std::string, int> after = Contents(kFiles);
    ASSERT_TRUE(after.contains("v3\n"));
    const int changed = after.at("v3\n");
    EXPECT_NE(stopped.err.find("Stopped after "), std::string::npos) << stopped.err;
    EXPECT_NE(stopped.err.find("; the " + std::to_string(changed) +
                               " files changed can be undone with --undo\n"),
              std::string::npos)
        << stopped.err;

    const std::vector<std::string> runs = RunLines();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_TRUE(runs[0].ends_with("\tstopped")) << runs[0];
    EXPECT_NE(runs[0].find("\t" + std::to_string(changed) + "\t"), std::string::npos) << runs[0];

    ASSERT_EQ(RunBatchTool({"-q", "--undo"}).nExitStatus, 0);
    EXPECT_EQ(Contents(kFiles), (std::map<std::string, int>{{"v2\n", kFiles}}));
    // The undo is a run of its own now, newest of all: run A is named by its id.
    ASSERT_EQ(RunBatchTool({"-q", "--undo", runs[1].substr(0, runs[1].find('\t'))}).nExitStatus, 0);
    EXPECT_EQ(Contents(kFiles), (std::map<std::string, int>{{"v1\n", kFiles}}));
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest,
                         ::testing::Values(CStopCase{"INT", "130"}, CStopCase{"TERM", "143"},
                                           CStopCase{"HUP", "129"}),
                         [](const auto& info) { return std::string(info.param.signal); });

TEST_F(InterruptedRunTest, ReaderThatGoesAwayStopsTheRunKept) {
    MakeFiles(kFiles, "v1\n");
    const std::string script = EditCommand("v1", "v2") + " 2> " + Quote(temp / "err") +
                               " | head -1 > /dev/null; echo ${PIPESTATUS[0]}";
    const test::CProcessResult result = test::RunProcess("/bin/bash", {"-c", script});
    EXPECT_EQ(result.out, "141\n");
    const std::string err = ReadFile(temp / "err");
    EXPECT_NE(err.find("Stopped after "), std::string::npos) << err;
    ASSERT_EQ(RunBatchTool({"-q", "--undo"}).nExitStatus, 0);
    EXPECT_EQ(Contents(kFiles), (std::map<std::string, int>{{"v1\n", kFiles}}));
}

// A list read by a reader that goes away: the search stops quietly, with the status
// of a broken pipe (or none, when the list was written whole before the reader left).
TEST_F(InterruptedRunTest, ListIntoAReaderThatGoesAwayEndsQuietly) {
    MakeFiles(kFiles, "v1\n");
    const std::string script = std::string(Quote(QF_BATCH_EXE)) + " -q --list -s -f " + Quote(dir) +
                               " -t '*.txt' 2> " + Quote(temp / "err") +
                               " | head -1; echo ${PIPESTATUS[0]}";
    const test::CProcessResult result = test::RunProcess("/bin/bash", {"-c", script});
    const std::size_t firstLine = result.out.find('\n');
    ASSERT_NE(firstLine, std::string::npos);
    EXPECT_TRUE(result.out.starts_with(dir + "f")) << result.out;
    const std::string status = result.out.substr(firstLine + 1);
    EXPECT_TRUE(status == "141\n" || status == "0\n") << status;
    EXPECT_EQ(ReadFile(temp / "err"), "");
}

// A kill leaves the run's ledgers in the journal folder: the next start turns them into
// a kept run, listed as interrupted, that undo puts back whole.
TEST_F(InterruptedRunTest, KilledRunIsKeptByTheNextStart) {
    MakeFiles(kFiles, "v1\n");
    ASSERT_EQ(RunBatchTool({"-q", "-s", "-f", dir, "-t", "*.txt", "--replace", "v1", "v2"}).nExitStatus, 0);
    const test::CProcessResult killed = EditStoppedBy("KILL", "v2", "v3");
    EXPECT_EQ(killed.out, "137\n");
    ASSERT_GT(Contents(kFiles).count("v3\n"), 0u);

    const std::vector<std::string> runs = RunLines();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_TRUE(runs[0].ends_with("\tinterrupted")) << runs[0];
    const test::CBatchResult undo = RunBatchTool({"--undo"});
    EXPECT_EQ(undo.nExitStatus, 0) << undo.err;
    EXPECT_EQ(Contents(kFiles), (std::map<std::string, int>{{"v2\n", kFiles}}));
}

// A run made while the clock was a day ahead, then one after it was set right: the
// second ended last and is the newest.
TEST_F(InterruptedRunTest, ClockSetWrongDoesNotChangeWhichRunIsNewest) {
    MakeFiles(20, "v1\n");
    const std::string ahead = "LD_PRELOAD=" + Quote(QF_CLOCK_SHIFT_SHIM) + " QF_TEST_CLOCK_SHIFT=86400 ";
    const test::CProcessResult first = test::RunProcess(
        "/bin/bash", {"-c", ahead + EditCommand("v1", "v2") + " > /dev/null"});
    ASSERT_EQ(first.nExitStatus, 0) << first.err;
    ASSERT_EQ(RunBatchTool({"-q", "-s", "-f", dir, "-t", "*.txt", "--replace", "v2", "v3"}).nExitStatus, 0);
    const std::vector<std::string> runs = RunLines();
    ASSERT_EQ(runs.size(), 2u);
    // The run made a day ahead carries the later time in its id: the shim worked.
    ASSERT_GT(runs[1].substr(0, 13), runs[0].substr(0, 13)) << runs[0] << "\n" << runs[1];

    ASSERT_EQ(RunBatchTool({"-q", "--undo"}).nExitStatus, 0);
    EXPECT_EQ(Contents(20), (std::map<std::string, int>{{"v2\n", 20}}));
}

// Many runs started at the same moment, six at a time: each start plays back the
// journal while the others are making their ledgers. Every run is kept, and says
// nothing.
TEST_F(InterruptedRunTest, RunsStartedTogetherKeepEveryRun) {
    constexpr int kRounds = 100, kTogether = 6;
    SetUndoRuns(1000);
    MakeFiles(kRounds * kTogether, "v1\n");
    const std::string script =
        "status=0; for round in $(seq 0 " + std::to_string(kRounds - 1) + "); do pids=; "
        "for k in $(seq 0 " + std::to_string(kTogether - 1) + "); do " + Quote(QF_BATCH_EXE) +
        " -q --replace v1 v2 -- " + Quote(dir) + "f$((round * " + std::to_string(kTogether) +
        " + k)).txt > /dev/null & pids=\"$pids $!\"; done; "
        "for pid in $pids; do wait $pid || status=1; done; done; echo $status";
    const test::CProcessResult result = test::RunProcess("/bin/bash", {"-c", script});
    EXPECT_EQ(result.out, "0\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(Contents(kRounds * kTogether),
              (std::map<std::string, int>{{"v2\n", kRounds * kTogether}}));
    EXPECT_EQ(RunLines().size(), static_cast<std::size_t>(kRounds * kTogether));
}

TEST_F(InterruptedRunTest, EmptyRunIdIsAUsageError) {
    MakeFiles(2, "v1\n");
    ASSERT_EQ(RunBatchTool({"-q", "-s", "-f", dir, "-t", "*.txt", "--replace", "v1", "v2"}).nExitStatus, 0);
    for (const char* action : {"--undo", "--forget"}) {
        SCOPED_TRACE(action);
        const test::CBatchResult result = RunBatchTool({action, ""});
        EXPECT_EQ(result.nExitStatus, 2);
        EXPECT_NE(result.err.find("was given an empty run id"), std::string::npos) << result.err;
    }
    EXPECT_EQ(RunLines().size(), 1u);
    EXPECT_EQ(Contents(2), (std::map<std::string, int>{{"v2\n", 2}}));
}

// A runs folder that cannot be made: the edit is done, and the tool says the run
// cannot be undone.
TEST_F(InterruptedRunTest, RunThatCannotBeKeptSaysSo) {
    MakeFiles(2, "v1\n");
    std::filesystem::create_directories(folders.JournalFolder());
    WriteFile(folders.JournalFolder() + "runs", "not a folder");
    const test::CBatchResult result =
        RunBatchTool({"-q", "-s", "-f", dir, "-t", "*.txt", "--replace", "v1", "v2"});
    EXPECT_EQ(result.nExitStatus, 0);
    EXPECT_NE(result.err.find("quillforge-batch: This run cannot be undone: its journal cannot be "
                              "kept in " + folders.JournalFolder() + "runs/"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(Contents(2), (std::map<std::string, int>{{"v2\n", 2}}));
}

// A folder renamed since the run: its files are named where the run left them.
TEST_F(InterruptedRunTest, UndoNamesAFileWhoseFolderWasRenamed) {
    test::MakeFolder(dir + "sub");
    WriteFile(dir + "sub/a.txt", "v1\n");
    ASSERT_EQ(RunBatchTool({"-q", "-s", "-f", dir, "-t", "*.txt", "--replace", "v1", "v2"}).nExitStatus, 0);
    std::filesystem::rename(dir + "sub", dir + "moved");
    const test::CBatchResult undo = RunBatchTool({"-q", "--undo"});
    EXPECT_EQ(undo.nExitStatus, 1);
    EXPECT_EQ(undo.err, "quillforge-batch: " + dir + "sub/a.txt: left as it is: it no longer exists at " +
                            dir + "sub/a.txt\n");
    EXPECT_EQ(ReadFile(dir + "moved/a.txt"), "v2\n");
}

// What a forget stopped after its rename leaves (every former content of the run) goes
// at the next start, whatever it does.
TEST_F(InterruptedRunTest, LeftoversOfAStoppedForgetGoAtTheNextStart) {
    const std::string gone = folders.JournalFolder() + "runs/.gone-1700000000000-1-0";
    std::filesystem::create_directories(gone);
    WriteFile(gone + "/run-1700000000000-1-0-0.ledger", "former bytes");
    EXPECT_EQ(RunBatchTool({"--runs"}).nExitStatus, 0);
    EXPECT_FALSE(std::filesystem::exists(gone));
}

}  // namespace
}  // namespace qf
