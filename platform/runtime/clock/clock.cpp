// The stampable clock.
#include "clock/clock.h"

namespace rt {
namespace {

namespace ch = std::chrono;

std::function<ch::system_clock::time_point()>& clock_fn() {
  static std::function<ch::system_clock::time_point()> fn;
  return fn;
}

}  // namespace

ch::system_clock::time_point now() {
  return clock_fn() ? clock_fn()() : ch::system_clock::now();
}

std::tm local_now() {
  std::time_t t = ch::system_clock::to_time_t(now());
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

void set_clock(std::function<ch::system_clock::time_point()> clock) {
  clock_fn() = std::move(clock);
}

}  // namespace rt
