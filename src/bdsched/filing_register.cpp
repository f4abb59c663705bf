// The register of filings: its row written in a transaction of its own,
// numbered after the last, and its rows read by period, by digest and
// newest first; the database's times shown in the local time.
#include "bdsched/filing_register.h"

#include <cstdio>
#include <ctime>

#include "value/calendar.h"

namespace bdsched {
namespace {

constexpr const char* kTable = "bd_filing";

// bdf_ended is left to the column's default: the database's clock when the
// row is written.
constexpr const char* kInsert =
    "INSERT INTO bd_filing (bdf_number, bdf_begdate, bdf_enddate, bdf_prod1, bdf_prod2, "
    "bdf_prod3, bdf_prod4, bdf_type, bdf_path, bdf_sha256, bdf_size, bdf_records, bdf_errors, "
    "bdf_exceptions, bdf_purchases, bdf_sales, bdf_archive, bdf_db_user, bdf_os_user, "
    "bdf_started, bdf_how, bdf_outcome) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

constexpr const char* kLastNumber = "SELECT MAX(bdf_number) FROM bd_filing";

constexpr const char* kOfPeriod =
    "SELECT bd_filing.* FROM bd_filing WHERE bdf_enddate BETWEEN ? AND ? "
    "ORDER BY bdf_number DESC";
constexpr const char* kWrittenOfPeriod =
    "SELECT bd_filing.* FROM bd_filing WHERE bdf_outcome = 'written' "
    "AND bdf_enddate BETWEEN ? AND ? ORDER BY bdf_number DESC";
constexpr const char* kAll = "SELECT bd_filing.* FROM bd_filing ORDER BY bdf_number DESC";
constexpr const char* kByDigest = "SELECT COUNT(*) FROM bd_filing WHERE bdf_sha256 = ?";

// Two runs that write their rows at the same moment may take the same
// number on PostgreSQL, whose transactions do not wait for each other
// until the insert: the second is refused by the key and tries again.
constexpr int kTries = 5;

// The first and the last day of the month of `date`.
std::pair<rt::Date, rt::Date> month_of(const rt::Date& date) {
  const rt::CalendarDate d = date.get();
  const int next_year = d.month() == 12 ? d.year() + 1 : d.year();
  const int next_month = d.month() == 12 ? 1 : d.month() + 1;
  const rt::CalendarDate first = *rt::CalendarDate::from_ymd(d.year(), d.month(), 1);
  const rt::CalendarDate next = *rt::CalendarDate::from_ymd(next_year, next_month, 1);
  return {rt::Date(first), rt::Date(rt::CalendarDate{next.days - 1})};
}

std::vector<BdFiling> rows_of(const char* select, const rt::Params& params) {
  std::vector<BdFiling> out;
  if (!register_kept()) return out;
  BdFiling row;
  rt::Cursor c_filings;
  c_filings.declare(select);
  for (auto r : c_filings.each(params, rt::into(row))) out.push_back(row);
  return out;
}

}  // namespace

bool register_kept() {
  return rt::table_exists(kTable);
}

rt::Char<40> database_clock() {
  rt::Char<40> now;
  rt::select_one("SELECT CURRENT_TIMESTAMP", {}, rt::into(now));
  return now;
}

Recorded record_filing(BdFiling& row) {
  if (!register_kept()) return {Recorded::NoRegister, ""};
  const BdFiling& r = row;
  for (int attempt = 1;; ++attempt) {
    rt::Transaction lv_write(rt::try_begin);
    if (!lv_write.active()) return {Recorded::Refused, rt::sqlca.sqlerrm};
    rt::Integer last;
    if (rt::try_select_one(kLastNumber, {}, rt::into(last)) < 0)
      return {Recorded::Refused, rt::sqlca.sqlerrm};
    row.bdf_number = last.is_null() ? 1 : last.get() + 1;
    rt::Status s = rt::try_execute(
        kInsert,
        rt::args(r.bdf_number, r.bdf_begdate, r.bdf_enddate, r.bdf_prod1, r.bdf_prod2, r.bdf_prod3,
                 r.bdf_prod4, r.bdf_type, r.bdf_path, r.bdf_sha256, r.bdf_size, r.bdf_records,
                 r.bdf_errors, r.bdf_exceptions, r.bdf_purchases, r.bdf_sales, r.bdf_archive,
                 r.bdf_db_user, r.bdf_os_user, r.bdf_started, r.bdf_how, r.bdf_outcome));
    if (s == 0) s = lv_write.try_commit();
    if (s == 0) break;
    const std::string why = rt::sqlca.sqlerrm;
    lv_write.rollback();
    if (s != rt::err::kUnique || attempt == kTries) return {Recorded::Refused, why};
  }
  return {Recorded::Yes, ""};
}

std::optional<BdFiling> last_written_filing(const rt::Date& enddate) {
  if (enddate.is_null() || !register_kept()) return std::nullopt;
  auto [first, last] = month_of(enddate);
  BdFiling row;
  rt::Cursor c_last;
  c_last.declare(kWrittenOfPeriod);
  c_last.open(rt::args(first, last));
  const bool found = c_last.fetch(rt::into(row)) == 0;
  c_last.close();
  if (!found) return std::nullopt;
  return row;
}

bool on_register(const std::string& sha256) {
  if (!register_kept()) return false;
  rt::Integer n;
  rt::Char<64> digest(sha256);
  rt::select_one(kByDigest, rt::args(digest), rt::into(n));
  return !n.is_null() && n.get() > 0;
}

std::vector<BdFiling> filings(const std::optional<rt::Date>& month) {
  if (!month) return rows_of(kAll, {});
  auto [first, last] = month_of(*month);
  return rows_of(kOfPeriod, rt::args(first, last));
}

std::string local_time(const rt::Char<40>& clock, bool date_only) {
  if (clock.is_null()) return "";
  const std::string text = clock.clipped();
  std::tm tm{};
  int consumed = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &tm.tm_year, &tm.tm_mon, &tm.tm_mday,
                  &tm.tm_hour, &tm.tm_min, &tm.tm_sec, &consumed) != 6)
    return text;
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  // Fractions of a second, then the offset from UTC (none: UTC).
  size_t at = size_t(consumed);
  if (at < text.size() && text[at] == '.')
    while (++at < text.size() && text[at] >= '0' && text[at] <= '9') {
    }
  long offset = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    int h = 0, m = 0, sec = 0;
    const int n = std::sscanf(text.c_str() + at + 1, "%2d:%2d:%2d", &h, &m, &sec);
    if (n < 1) return text;
    offset = (text[at] == '-' ? -1 : 1) * (h * 3600L + m * 60L + sec);
  }
  const std::time_t utc = timegm(&tm) - offset;
  std::tm local{};
  if (!localtime_r(&utc, &local)) return text;
  char out[32];
  std::strftime(out, sizeof out, date_only ? "%m/%d/%Y" : "%m/%d/%Y %H:%M", &local);
  return out;
}

}  // namespace bdsched
