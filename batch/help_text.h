#pragma once
// What quillforge-batch --help prints.

#include <string_view>

namespace qf {

extern const std::string_view kBatchHelpText;

}  // namespace qf
