// Loaded with LD_PRELOAD into a program under test: the wall clock it reads runs
// QF_TEST_CLOCK_SHIFT seconds ahead (or behind), as after a clock set wrong.

#include <dlfcn.h>
#include <sys/time.h>

#include <cstdlib>
#include <ctime>

namespace {

long Shift() {
    const char* text = std::getenv("QF_TEST_CLOCK_SHIFT");
    return text ? std::atol(text) : 0;
}

using ClockGetTime = int (*)(clockid_t, timespec*);

}  // namespace

extern "C" int clock_gettime(clockid_t clock, timespec* now) {
    static const auto real = reinterpret_cast<ClockGetTime>(dlsym(RTLD_NEXT, "clock_gettime"));
    const int result = real(clock, now);
    if (result == 0 && (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE))
        now->tv_sec += Shift();
    return result;
}

extern "C" time_t time(time_t* out) noexcept {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    if (out) *out = now.tv_sec;
    return now.tv_sec;
}
