#pragma once
// A job host for the benchmarks: the batch tool's quiet host, which keeps the files a
// job adds, with the file-access message on standard error.

#include <cstdio>
#include <string>

#include "batch/gather_host.h"

namespace qf::bench {

class CBenchHost : public CGatherHost {
public:
    CBenchHost() : CGatherHost(nullptr) {}

    bool ShowFileAccessMessage(const std::string& path, const std::string& reason) override {
        std::fprintf(stderr, "file access failed: %s %s\n", path.c_str(), reason.c_str());
        return true;
    }
};

}  // namespace qf::bench
