// The libFuzzer entry of one target, chosen when it is built (QF_FUZZ_TARGET_NAME).

#include <cstdlib>

#include "fuzz/fuzz_targets.h"

namespace {

qf::fuzz::FuzzTarget ChosenTarget() {
    for (const auto& entry : qf::fuzz::kFuzzTargets)
        if (entry.name == QF_FUZZ_TARGET_NAME) return entry.target;
    std::abort();
}

const qf::fuzz::FuzzTarget g_target = ChosenTarget();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return g_target(data, size);
}
