// Day numbers to and from year, month and day; today from the runtime clock.
#include "value/calendar.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "clock/clock.h"

namespace rt {
namespace {

namespace ch = std::chrono;

ch::year_month_day ymd(int days) {
  return ch::year_month_day{ch::sys_days{ch::days{days}}};
}

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit((unsigned char)c)) return false;
  return true;
}

int to_int(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

}  // namespace

std::optional<CalendarDate> CalendarDate::from_ymd(int year, int month, int day) {
  if (year < 1 || year > 9999) return std::nullopt;
  ch::year_month_day d{ch::year{year}, ch::month{unsigned(month)}, ch::day{unsigned(day)}};
  if (!d.ok()) return std::nullopt;
  return CalendarDate{int(ch::sys_days{d}.time_since_epoch().count())};
}

int CalendarDate::year() const {
  return int(ymd(days).year());
}
int CalendarDate::month() const {
  return int(unsigned(ymd(days).month()));
}
int CalendarDate::day() const {
  return int(unsigned(ymd(days).day()));
}

std::string CalendarDate::iso() const {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year(), month(), day());
  return buf;
}

std::optional<CalendarDate> CalendarDate::parse_iso(std::string_view t) {
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  if (t.size() < 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
  // A timestamp's date part is accepted ("2026-12-18 00:00:00").
  if (t.size() > 10 && t[10] != ' ' && t[10] != 'T') return std::nullopt;
  auto y = t.substr(0, 4), m = t.substr(5, 2), d = t.substr(8, 2);
  if (!all_digits(y) || !all_digits(m) || !all_digits(d)) return std::nullopt;
  return from_ymd(to_int(y), to_int(m), to_int(d));
}

std::optional<CalendarDate> CalendarDate::parse_user(std::string_view t) {
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  std::string_view m, d, y;
  if (all_digits(t)) {
    if (t.size() == 8) {
      m = t.substr(0, 2), d = t.substr(2, 2), y = t.substr(4, 4);
    } else if (t.size() == 6) {
      m = t.substr(0, 2), d = t.substr(2, 2), y = t.substr(4, 2);
    } else {
      return std::nullopt;
    }
  } else {
    size_t a = t.find_first_of("/-.");
    if (a == std::string_view::npos) return std::nullopt;
    size_t b = t.find_first_of("/-.", a + 1);
    if (b == std::string_view::npos || t[a] != t[b]) return std::nullopt;
    m = t.substr(0, a), d = t.substr(a + 1, b - a - 1), y = t.substr(b + 1);
    if (m.size() > 2 || d.size() > 2 || (y.size() != 2 && y.size() != 4)) return std::nullopt;
  }
  if (!all_digits(m) || !all_digits(d) || !all_digits(y)) return std::nullopt;
  int year = to_int(y);
  if (y.size() == 2) year += year >= 50 ? 1900 : 2000;
  return from_ymd(year, to_int(m), to_int(d));
}

CalendarDate today() {
  // A report asks for the day once a line: within one second of the clock
  // the answer is the one given last (thread_local: no lock for it).
  thread_local std::time_t last_second = -1;
  thread_local CalendarDate last_day{};
  std::time_t t = ch::system_clock::to_time_t(now());
  if (t != last_second) {
    std::tm tm{};
    localtime_r(&t, &tm);
    last_day = *CalendarDate::from_ymd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    last_second = t;
  }
  return last_day;
}

std::string time_of_day() {
  std::tm tm = local_now();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

}  // namespace rt
