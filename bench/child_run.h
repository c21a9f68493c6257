#pragma once
// Running a tool over a copy of a corpus in a child process, as the corpus benchmarks
// do: its wall time and peak memory, and the files it worked on.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qf::bench {

// Every file below 'root', links not followed, sorted.
std::vector<std::string> FilesUnder(const std::string& root);
// The total size of 'files'.
std::uint64_t BytesOf(const std::vector<std::string>& files);
// Writes 'files' NUL-separated to 'path'.
bool WriteNulList(const std::string& path, const std::vector<std::string>& files);

// Runs a command through the shell; true when it exits with status 0.
bool Shell(const std::string& command);
// 's' in single quotes for the shell ('s' holds none).
std::string Quoted(const std::string& s);
// Whether 'program' is on the PATH.
bool Installed(const std::string& program);

struct Measure {
    double seconds = 0;
    std::size_t peakBytes = 0;
    bool ok = false;
};

// Runs 'work' in a child process; its peak memory counts its own children too.
Measure RunInChild(const std::function<bool()>& work);

}  // namespace qf::bench
