#pragma once
// A job host for the benchmarks: it hands the job its lists, keeps what the job adds,
// and ignores everything else.

#include <cstdio>
#include <string>
#include <vector>

#include "selection/job_host.h"

namespace qf::bench {

class CBenchHost : public IJobHost {
public:
    std::vector<std::string> files;
    struct Item {
        unsigned data;
        std::string storage;
    };
    std::vector<Item> criteria;

    void SetStatusText(int, const std::string&) override {}
    void SetProgressPosition(int) override {}
    void HideProgress() override {}
    void ShowCancelButton(bool) override {}
    void EnableJobControls(bool) override {}
    int FileCount() override { return static_cast<int>(files.size()); }
    std::string FileAt(int index) override { return files.at(static_cast<std::size_t>(index)); }
    void InsertFile(int, const std::string& path) override { files.push_back(path); }
    int CriterionCount() override { return static_cast<int>(criteria.size()); }
    unsigned CriterionData(int index) override {
        return criteria.at(static_cast<std::size_t>(index)).data;
    }
    std::string CriterionStorage(int index) override {
        return criteria.at(static_cast<std::size_t>(index)).storage;
    }
    void ShowFileAccessMessage(const std::string& path) override {
        std::fprintf(stderr, "file access failed: %s\n", path.c_str());
    }
    void PostReport(std::vector<std::string>, std::vector<unsigned>) override {}
    void EndBusyCursor() override {}
    void EndEditing() override {}
};

}  // namespace qf::bench
