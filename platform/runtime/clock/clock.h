// The runtime's clock: the one source of "now" beneath the values and the
// error log, for today's date, the time of day and the log's time stamps.
//
// Tests stamp it, so that what is dated today reads the same whatever day
// they run.
#pragma once

#include <chrono>
#include <ctime>
#include <functional>

namespace rt {

// The clock's time: the system clock, or the one a test set.
std::chrono::system_clock::time_point now();
// now() as the local civil time.
std::tm local_now();
// Replaces the clock (tests); an empty function restores the system clock.
void set_clock(std::function<std::chrono::system_clock::time_point()> clock);

}  // namespace rt
