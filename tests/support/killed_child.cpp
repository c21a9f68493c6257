/*
 * Plays both sides of a killed run. The parent starts its own program again with a marker option,
 * the work's name, the kill point and the operations to fail; RunChildWorkIfAsked recognises that
 * line, looks the work up and runs it under a file operation hook. The operations come back as
 * numbers on standard output, closed by a final word that proves the work finished.
 */
#include "tests/support/killed_child.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"

namespace qf::test {
namespace {

constexpr const char* kChildOption = "--qf-child-work";

// A static inside the function exists from its first use, so registrations at namespace scope work
// whatever order the source files are initialised in.
std::map<std::string, ChildWork>& Works() {
    static std::map<std::string, ChildWork> works;
    return works;
}

std::string OpsText(const std::vector<FileOp>& ops) {
    std::string text;
    for (const FileOp op : ops) text += std::to_string(static_cast<int>(op)) + " ";
    // The dash keeps the argument's place filled; ParseOps cannot read it as a number and returns
    // an empty list.
    return text.empty() ? "-" : text;
}

std::vector<FileOp> ParseOps(const std::string& text) {
    std::vector<FileOp> ops;
    std::istringstream in(text);
    int op = 0;
    while (in >> op) ops.push_back(static_cast<FileOp>(op));
    return ops;
}

// Runs the child; 'kill' is the operation's number ("N") or kind ("@K") to kill
// before. Returns its output when it ran to its end.
std::optional<std::string> RunChild(const std::string& work, const std::vector<std::string>& args,
                                    const std::string& kill, const std::vector<FileOp>& failing) {
    std::vector<std::string> line{kChildOption, work, kill, OpsText(failing)};
    line.insert(line.end(), args.begin(), args.end());
    const CProcessResult result = RunProcess(OwnProgramPath(), line);
    // The child prints the operations that ran, then "end", as its last act.
    const std::size_t end = result.out.rfind("end");
    if (result.nExitStatus != 0 || end == std::string::npos) {
        // A negative status is the expected kill and passes silently; other failures are reported
        // with the child's error text.
        if (result.nExitStatus >= 0) ADD_FAILURE() << "child work " << work << " failed: " << result.err;
        return std::nullopt;
    }
    return result.out.substr(0, end);
}

}  // namespace

CChildWork::CChildWork(const char* name, ChildWork work) { Works()[name] = std::move(work); }

std::vector<FileOp> RunKilledChild(const std::string& work, const std::vector<std::string>& args,
                                   int killBefore, const std::vector<FileOp>& failing) {
    const auto out = RunChild(work, args, std::to_string(killBefore), failing);
    return out ? ParseOps(*out) : std::vector<FileOp>{};
}

bool RunChildKilledAt(const std::string& work, const std::vector<std::string>& args, FileOp killAt) {
    return !RunChild(work, args, std::string("@").append(std::to_string(static_cast<int>(killAt))), {});
}

void RunChildWorkIfAsked(int argc, char** argv) {
    if (argc < 5 || std::strcmp(argv[1], kChildOption) != 0) return;
    const auto found = Works().find(argv[2]);
    if (found == Works().end()) {
        std::fprintf(stderr, "no child work named %s\n", argv[2]);
        std::exit(2);
    }
    const bool byKind = argv[3][0] == '@';
    const int kill = std::atoi(argv[3] + (byKind ? 1 : 0));
    const std::vector<FileOp> failing = ParseOps(argv[4]);
    std::vector<FileOp> ops;
    SetFileOpHook([&](FileOp op) {
        // Counts the operations before this one: with 2, two run and the third is never reached. A
        // number of -1 matches none.
        if (byKind ? static_cast<int>(op) == kill : static_cast<int>(ops.size()) == kill) KillThisProcess();
        ops.push_back(op);
        // Answering false makes the operation fail; it is still listed among those that ran.
        return std::find(failing.begin(), failing.end(), op) == failing.end();
    });
    found->second(std::vector<std::string>(argv + 5, argv + argc));
    SetFileOpHook({});
    std::printf("%send\n", OpsText(ops).c_str());
    std::fflush(stdout);
    // Skips exit handlers and static destructors, and does not flush either, hence the flush
    // before it.
    std::_Exit(0);
}

}  // namespace qf::test
