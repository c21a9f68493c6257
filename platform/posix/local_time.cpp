/*
 * Formats seconds since 1970 UTC as year-month-day and 24-hour time in the local time zone.
 */
#include "platform/local_time.h"

#include <ctime>

namespace qf {

std::string LocalTimeText(std::int64_t seconds) {
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&when, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

}  // namespace qf
