#pragma once
// A job host for the benchmarks: the batch tool's quiet host, which keeps the files a
// job adds, with a command list for the edit job and the file-access message on
// standard error.

#include <cstdio>
#include <string>
#include <vector>

#include "batch/gather_host.h"

namespace qf::bench {

class CBenchHost : public CGatherHost {
public:
    CBenchHost() : CGatherHost(nullptr) {}

    struct Item {
        unsigned data;
        std::string storage;
    };
    std::vector<Item> criteria;

    int CriterionCount() override { return static_cast<int>(criteria.size()); }
    unsigned CriterionData(int index) override {
        return criteria.at(static_cast<std::size_t>(index)).data;
    }
    std::string CriterionStorage(int index) override {
        return criteria.at(static_cast<std::size_t>(index)).storage;
    }
    bool ShowFileAccessMessage(const std::string& path, const std::string& reason) override {
        std::fprintf(stderr, "file access failed: %s %s\n", path.c_str(), reason.c_str());
        return true;
    }
};

}  // namespace qf::bench
