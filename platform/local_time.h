#pragma once
// Moments shown to the user in the machine's own time zone.

#include <cstdint>
#include <string>

namespace qf {

// "YYYY-MM-DD HH:MM:SS" in local time for 'seconds' since 1970 (UTC).
std::string LocalTimeText(std::int64_t seconds);

}  // namespace qf
