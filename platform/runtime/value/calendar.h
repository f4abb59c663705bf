// Calendar dates as day numbers, and the runtime's notion of "today".
//
// A CalendarDate is never NULL (the nullable DATE is rt::Date in value.h).
// Today comes from the runtime clock (clock/clock.h), which tests stamp.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rt {

struct CalendarDate {
  int days = 0;  // days since 1970-01-01

  static std::optional<CalendarDate> from_ymd(int year, int month, int day);
  int year() const;
  int month() const;
  int day() const;

  // "yyyy-mm-dd", the form dates take in the database.
  std::string iso() const;
  // Reads "yyyy-mm-dd".
  static std::optional<CalendarDate> parse_iso(std::string_view text);
  // Reads what a user types: mm/dd/yyyy, m/d/yyyy, mmddyyyy, mm/dd/yy (and
  // "-" or "." in place of "/"). Two-digit years are 19xx from 50, else 20xx.
  static std::optional<CalendarDate> parse_user(std::string_view text);

  friend auto operator<=>(const CalendarDate&, const CalendarDate&) = default;
};

// Today's date and the time of day from the runtime clock.
CalendarDate today();
std::string time_of_day();  // "hh:mm:ss"

}  // namespace rt
