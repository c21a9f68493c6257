#pragma once
// File-type filters: a filter text such as "*.htm; *.html" and the wildcard patterns
// it stands for.

#include <string>
#include <string_view>
#include <vector>

#include "platform/code_page.h"

namespace qf {

// The filter offered first and the history offered when none is stored.
inline constexpr std::string_view kDefaultFilter = "*.htm; *.html";
inline constexpr std::string_view kDefaultFilterList =
    "*.htm; *.html\x05*.*\x05*.aspx\x05*.txt\x05*.sys\x05*.ini\x05";

// The patterns of a filter text in order, duplicates kept: "," counts as ";", one
// space directly after a separator is dropped, every other space is kept. An empty
// filter gives one empty pattern (which matches nothing).
std::vector<std::string> FilterPatterns(std::string_view filter);

// Whether a name matches a pattern: "*" any run of characters, "?" exactly one
// character, letters regardless of case, "*.*" every name. An empty pattern matches
// nothing.
bool MatchesPattern(std::string_view name, std::string_view pattern);
bool MatchesPattern(std::string_view name, std::string_view pattern, const CCodePage& codePage);

}  // namespace qf
