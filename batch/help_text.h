#pragma once
// The texts made from the option table: --help, the manual page and the bash
// completion.

#include <string>
#include <string_view>

#include "batch/option_table.h"

namespace qf {

// "-t, --types FILTER", "--replace TEXT WITH", "-0": how the option is written.
std::string OptionSpelling(const COption& option);

std::string BatchHelpText();
// The manual page quillforge-batch(1), in roff.
std::string BatchManualPage(std::string_view version);
// A bash script that completes the options, folders for -f and files elsewhere.
std::string BatchCompletionScript();

}  // namespace qf
