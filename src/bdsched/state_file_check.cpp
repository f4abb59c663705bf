// The state file's check: the rules of the record layout in one table, one
// pass over the file's lines, the totals per schedule and product code, the
// reconciliation with the printed schedule and the check's report.
//
// The rules follow what format_asciifile_report can write. A record that is
// not 35 fields is read no further: its fields cannot be told apart.
#include "bdsched/state_file_check.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <sstream>

#include "bdsched/state_records.h"
#include "format/mask.h"
#include "value/calendar.h"

namespace bdsched {

CheckedRun mv_state_check;

namespace {

constexpr Severity kError = Severity::Error;
constexpr Severity kException = Severity::Exception;

const char* const kFieldNames[36] = {
    "the record",    "fixed code",      "fixed code",     "fixed code",
    "fixed code",    "period end date", "schedule code",  "product code",
    "always empty",  "filer FEIN",      "license number", "company name",
    "filer FEIN",    "carrier name",    "carrier id",     "document number",
    "document date", "transport mode",  "always empty",   "always empty",
    "city",          "state",           "always empty",   "always empty",
    "always empty",  "always empty",    "always empty",   "always empty",
    "city",          "state",           "always empty",   "always empty",
    "always empty",  "gallons",         "always empty",   "date stamp",
};

constexpr int kFields = kStateFields;

// One line of the file, split at its "*" (f[1] to f[35] when the record has
// 35 fields).
using Record = StateRecord;

bool zero_activity(const Record& r) {
  return r.f[7] == "000";
}
bool is_sale(const Record& r) {
  return r.f[6] == "5" || r.f[6] == "6F";
}

// What the rules remember from one record to the next.
struct FileState {
  long period_line = 0;  // the first record with a period end date, and its date
  std::string period;
  std::map<std::string, long> entries;  // schedule, product, document, gallons: first line
};

// What one rule looks at. A test may add to the rule's words (`more`) or
// show something other than the field's value (`shown`).
struct Subject {
  const Record& r;
  FileState& file;
  std::string_view v;
  std::string more;
  std::optional<std::string> shown;
};

enum class Scope {
  Every,            // every record
  NotZeroActivity,  // every record but the zero-activity record
  Sales,            // records of schedules 5 and 6F
};

struct Rule {
  std::vector<int> fields;  // 0: the record as a whole
  Severity severity;
  Scope scope;
  bool (*ok)(Subject&);  // true when the field passes
  const char* wrong;     // what is wrong when it does not
};

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool nine_digits(std::string_view s) {
  return s.size() == 9 && all_digits(s);
}

bool blank(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' '; });
}

int number_of(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

std::optional<rt::CalendarDate> mmddyyyy(std::string_view s) {
  return state_date(s);
}

std::optional<long long> gallons_of(std::string_view s) {
  return state_gallons(s);
}

bool one_of(std::string_view v, std::initializer_list<std::string_view> set) {
  return std::find(set.begin(), set.end(), v) != set.end();
}

const std::initializer_list<std::string_view> kSchedules = {"1", "2B", "5", "6F"};

// The product codes each schedule code goes with.
std::initializer_list<std::string_view> products_of(std::string_view schedule) {
  static const std::initializer_list<std::string_view> kReceipts = {"160", "B99", "000"};
  static const std::initializer_list<std::string_view> kDyedReceipts = {"228", "D99"};
  static const std::initializer_list<std::string_view> kClearSales = {"B05", "B20"};
  static const std::initializer_list<std::string_view> kDyedSales = {"D05", "D20"};
  if (schedule == "1") return kReceipts;
  if (schedule == "2B") return kDyedReceipts;
  if (schedule == "5") return kClearSales;
  if (schedule == "6F") return kDyedSales;
  return {};
}

bool product_code(std::string_view v) {
  for (std::string_view s : kSchedules)
    if (one_of(v, products_of(s))) return true;
  return false;
}

// A character as the report shows it: itself, or its code.
std::string shown_char(unsigned char c) {
  if (c == '\r') return "a carriage return";
  if (c == '\t') return "a tab";
  char buf[40];
  std::snprintf(buf, sizeof buf, "character code %u", unsigned(c));
  return buf;
}

bool printable_ascii(Subject& s) {
  const size_t i = first_unprintable(s.v);
  if (i == std::string_view::npos) return true;
  const unsigned char c = static_cast<unsigned char>(s.v[i]);
  if (c == '\r' && i + 1 == s.v.size())
    s.more = ": a carriage return before the line feed (lines ended as CR LF)";
  else
    s.more = ": " + shown_char(c) + " at column " + std::to_string(i + 1);
  s.shown = "";
  return false;
}

bool thirty_five_fields(Subject& s) {
  if (s.r.complete()) return true;
  long stars = std::count(s.v.begin(), s.v.end(), '*');
  s.more =
      ": it has " + std::to_string(stars + 1) + " fields and " + std::to_string(stars) + " \"*\"";
  s.shown = "";
  return false;
}

bool same_period(Subject& s) {
  if (!mmddyyyy(s.v)) return true;  // said by the date rule
  if (s.file.period_line == 0) {
    s.file.period_line = s.r.line;
    s.file.period = std::string(s.v);
  }
  if (s.v == s.file.period) return true;
  s.more = " (line " + std::to_string(s.file.period_line) + ": " + s.file.period + ")";
  return false;
}

// The period that field 5 closes: its month, up to its day.
bool in_period(Subject& s) {
  auto end = mmddyyyy(s.r.f[5]);
  auto date = mmddyyyy(s.v);
  if (!end || !date) return true;  // said by the date rules
  auto first = rt::CalendarDate::from_ymd(end->year(), end->month(), 1);
  if (*date >= *first && *date <= *end) return true;
  const std::string e(s.r.f[5]);
  s.more = " (" + e.substr(0, 2) + "/01/" + e.substr(4) + " to " + e.substr(0, 2) + "/" +
           e.substr(2, 2) + "/" + e.substr(4) + ")";
  return false;
}

bool entered_once(Subject& s) {
  if (s.v.empty()) return true;
  std::string key;
  for (std::string_view part : {s.r.f[6], s.r.f[7], s.v, s.r.f[33]}) (key += part) += '*';
  auto [at, first] = s.file.entries.emplace(key, s.r.line);
  if (first) return true;
  s.more = ": line " + std::to_string(at->second) +
           " has the same document number, schedule, product and gallons";
  return false;
}

bool date_stamp(std::string_view v) {
  if (v.size() != 14 || !all_digits(v) || v.substr(8) != "000000") return false;
  return rt::CalendarDate::from_ymd(number_of(v.substr(0, 4)), number_of(v.substr(4, 2)),
                                    number_of(v.substr(6, 2)))
      .has_value();
}

const std::string kBulkStorage = " BULK STORAGE";

bool ends_in_bulk_storage(std::string_view v) {
  return v.size() >= kBulkStorage.size() &&
         v.substr(v.size() - kBulkStorage.size()) == kBulkStorage;
}

// The rules of the record layout, in the order they are said for a record.
// A new rule is one more line.
const std::vector<Rule> kRules = {
    // clang-format off
    // fields, severity, which records, test, what is wrong
    {{0}, kError, Scope::Every, [](Subject& s) { return s.r.ends_in_line_feed; }, "does not end in a line feed"},
    {{0}, kError, Scope::Every, printable_ascii, "holds a character outside printable ASCII"},
    {{0}, kError, Scope::Every, thirty_five_fields, "is not 35 fields with 34 \"*\" between them"},
    {{1}, kError, Scope::Every, [](Subject& s) { return s.v == "MI"; }, "is not \"MI\""},
    {{2}, kError, Scope::Every, [](Subject& s) { return s.v == "A"; }, "is not \"A\""},
    {{3}, kError, Scope::Every, [](Subject& s) { return s.v == "O"; }, "is not \"O\""},
    {{4}, kError, Scope::Every, [](Subject& s) { return s.v == "BL"; }, "is not \"BL\""},
    {{5}, kError, Scope::Every, [](Subject& s) { return mmddyyyy(s.v).has_value(); }, "is not a date as mmddyyyy"},
    {{5}, kError, Scope::Every, same_period, "is not the period end date of the first record"},
    {{6}, kError, Scope::Every, [](Subject& s) { return one_of(s.v, kSchedules); }, "is not a schedule code: 1, 2B, 5 or 6F"},
    {{7}, kError, Scope::Every, [](Subject& s) { return product_code(s.v); }, "is not a product code: 160, B99, 228, D99, 000, B05, B20, D05 or D20"},
    {{7}, kError, Scope::Every, [](Subject& s) { return !one_of(s.r.f[6], kSchedules) || !product_code(s.v) || one_of(s.v, products_of(s.r.f[6])); }, "is not a product of the record's schedule code (field 6)"},
    {{7}, kException, Scope::Every, [](Subject& s) { return !zero_activity(s.r); }, "marks the zero-activity record: no purchase or sale was filed for the period"},
    {{8, 18, 19, 22, 23, 24, 25, 26, 27, 30, 31, 32, 34}, kError, Scope::Every, [](Subject& s) { return s.v.empty(); }, "holds a value where the layout leaves the field empty"},
    {{9, 12}, kError, Scope::Every, [](Subject& s) { return nine_digits(s.v); }, "is not nine digits"},
    {{12}, kError, Scope::Every, [](Subject& s) { return s.v == s.r.f[9] || !nine_digits(s.v) || !nine_digits(s.r.f[9]); }, "is not the same as field 9"},
    {{10}, kException, Scope::Every, [](Subject& s) { return !blank(s.v); }, "is empty: no license number"},
    {{11}, kException, Scope::NotZeroActivity, [](Subject& s) { return !blank(ends_in_bulk_storage(s.v) ? s.v.substr(0, s.v.size() - kBulkStorage.size()) : s.v); }, "has no company name"},
    {{11}, kError, Scope::Sales, [](Subject& s) { return ends_in_bulk_storage(s.v); }, "does not end in \" BULK STORAGE\", as a sales record's company name does"},
    {{13}, kException, Scope::NotZeroActivity, [](Subject& s) { return !blank(s.v); }, "is empty: a purchase or sale with no carrier name"},
    {{14}, kException, Scope::NotZeroActivity, [](Subject& s) { return !blank(s.v); }, "is empty: a purchase or sale with no carrier id"},
    {{14}, kException, Scope::Every, [](Subject& s) { return blank(s.v) || nine_digits(s.v); }, "is not nine digits"},
    {{15}, kError, Scope::Every, [](Subject& s) { return s.v.empty() || all_digits(s.v); }, "is not a document number: digits only"},
    {{15}, kException, Scope::NotZeroActivity, [](Subject& s) { return !s.v.empty(); }, "is empty: no document number"},
    {{15}, kException, Scope::NotZeroActivity, entered_once, "may be entered twice"},
    {{16}, kError, Scope::Every, [](Subject& s) { return mmddyyyy(s.v).has_value(); }, "is not a date as mmddyyyy"},
    {{16}, kException, Scope::Every, in_period, "is outside the period that field 5 closes"},
    {{17}, kError, Scope::Every, [](Subject& s) { return s.v.empty() || s.v == "J_"; }, "is not the transport mode \"J_\""},
    {{20}, kException, Scope::NotZeroActivity, [](Subject& s) { return !blank(s.v); }, "is empty: no city"},
    {{21}, kException, Scope::NotZeroActivity, [](Subject& s) { return !blank(s.v); }, "is empty: no state"},
    {{28}, kError, Scope::Every, [](Subject& s) { return s.v == s.r.f[20]; }, "is not the same as field 20"},
    {{29}, kError, Scope::Every, [](Subject& s) { return s.v == s.r.f[21]; }, "is not the same as field 21"},
    {{33}, kError, Scope::Every, [](Subject& s) { return gallons_of(s.v).has_value(); }, "is not a whole number of gallons (at most nine characters)"},
    {{33}, kException, Scope::NotZeroActivity, [](Subject& s) { return gallons_of(s.v).value_or(1) != 0; }, "is zero gallons"},
    {{33}, kException, Scope::Every, [](Subject& s) { return gallons_of(s.v).value_or(0) >= 0; }, "is below zero gallons"},
    {{35}, kError, Scope::Every, [](Subject& s) { return date_stamp(s.v); }, "is not a date stamp: fourteen digits, yyyymmdd and six zeros"},
    // clang-format on
};

bool in_scope(const Rule& rule, const Record& r) {
  switch (rule.scope) {
    case Scope::Every:
      return true;
    case Scope::NotZeroActivity:
      return !zero_activity(r);
    case Scope::Sales:
      return is_sale(r);
  }
  return true;
}

void check_record(const Record& r, FileState& file, StateFileCheck& c) {
  if (r.too_long) {
    // Its fields cannot be told apart, nor is it kept whole to say more.
    c.findings.push_back({.line = r.line,
                          .field = 0,
                          .severity = kError,
                          .value = "",
                          .wrong = "is longer than any record can be (more than " +
                                   std::to_string(kLongestRecord) + " characters)"});
    return;
  }
  for (const Rule& rule : kRules) {
    for (int n : rule.fields) {
      if (n > 0 && !r.complete()) return;
      if (n > 0 && !in_scope(rule, r)) continue;
      Subject s{r, file, n == 0 ? r.raw : r.f[size_t(n)], "", std::nullopt};
      if (rule.ok(s)) continue;
      c.findings.push_back({.line = r.line,
                            .field = n,
                            .severity = rule.severity,
                            .value = s.shown ? *s.shown : std::string(s.v),
                            .wrong = rule.wrong + s.more});
    }
  }
}

std::string plain(const rt::Numeric& n, const char* mask) {
  std::string s = rt::format(n, mask);
  return s.substr(std::min(s.find_first_not_of(' '), s.size()));
}

constexpr const char* kWhole = "-,---,---,---,--&";
constexpr const char* kCents = "-,---,---,---,--&.&&";

void reconcile(const std::string& label, std::initializer_list<std::string_view> schedules,
               const rt::Decimal<13, 2>& printed, StateFileCheck& c) {
  Reconciliation rc;
  rc.label = label;
  rc.printed = printed;
  for (const CodeTotal& t : c.totals) {
    if (!one_of(t.schedule, schedules)) continue;
    rc.records += t.records - t.unreadable;
    rc.file_gallons += t.gallons;
  }
  // Each record's gallons were rounded to the whole gallon, halves away
  // from zero: half a gallon a record at most.
  const rt::Number allowed = rt::Number::from_parts(rc.records * 5, 1);
  std::string why;
  if (printed.is_null()) {
    rc.explained = false;
    why = "the printed schedule's total is blank (a row of the run had no gallons)";
  } else {
    // Sums of at most nine digits a record, and a DECIMAL(13,2): no
    // overflow of the 38 digits of a Number.
    const rt::Number d = rt::Number::sub(rt::Number(rc.file_gallons), printed.get()).value();
    rc.difference = d;
    rc.explained = (d.is_negative() ? d.negated() : d) <= allowed;
    why = "the state file's " + gallons_text(rc.file_gallons) +
          " gallons and the printed schedule's " + plain(rt::Numeric(printed), kCents) +
          " differ by " + plain(rt::Numeric(d), kCents) + ", more than the rounding of " +
          std::to_string(rc.records) + " records can explain (" +
          plain(rt::Numeric(allowed), kCents) + " at most)";
  }
  if (!rc.explained)
    c.findings.push_back({.line = 0,
                          .field = 33,
                          .severity = kError,
                          .value = label.substr(0, label.size() - 1),
                          .wrong = why});
  c.reconciliations.push_back(rc);
}

// A value as the report shows it: in quotes, control characters by code,
// a long value cut.
std::string quoted(const std::string& v) {
  std::string out = "\"";
  for (char ch : v) {
    unsigned char u = static_cast<unsigned char>(ch);
    if (u < 0x20 || u > 0x7e) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", unsigned(u));
      out += buf;
    } else {
      out += ch;
    }
  }
  if (out.size() > 50) out = out.substr(0, 46) + "...";
  return out + "\"";
}

// A code in the totals table: as it stands, or quoted when it is empty or
// blank.
std::string code_shown(const std::string& code) {
  return blank(code) ? quoted(code) : code;
}

std::string padded(std::string s, size_t width, bool right = false) {
  if (s.size() >= width) return s;
  return right ? std::string(width - s.size(), ' ') + s : s + std::string(width - s.size(), ' ');
}

}  // namespace

void CodeTotals::add(const StateRecord& r) {
  if (!r.complete()) return;
  CodeTotal& ct = t_[{std::string(r.f[6]), std::string(r.f[7])}];
  ct.schedule = r.f[6];
  ct.product = r.f[7];
  ++ct.records;
  if (auto g = gallons_of(r.f[33]))
    ct.gallons += *g;
  else
    ++ct.unreadable;
}

std::vector<CodeTotal> CodeTotals::list() const {
  std::vector<CodeTotal> out;
  for (const auto& [key, t] : t_) out.push_back(t);
  return out;
}

std::string gallons_text(long long gallons) {
  return plain(rt::Numeric(rt::Number(gallons)), kWhole);
}

const char* state_field_name(int n) {
  return n >= 0 && n <= kFields ? kFieldNames[n] : "";
}

namespace {

// The check of one file, fed its lines in order: only what the rules
// remember from one record to the next is kept, never the file itself (a
// large month's file is tens of megabytes).
class StateFileChecker {
 public:
  explicit StateFileChecker(const std::string& path) { c_.path = path; }

  // A carriage return before the line feed is said once, by the record's
  // own rule; the reader keeps it out of field 35.
  void record(const Record& r) {
    c_.records = r.line;
    check_record(r, file_, c_);
    totals_.add(r);
  }

  StateFileCheck finish(const std::optional<ScheduleTotals>& schedule) && {
    if (c_.records == 0)
      c_.findings.push_back({.line = 1,
                             .field = 0,
                             .severity = kError,
                             .value = "",
                             .wrong = "is missing: the file holds no record"});
    c_.totals = totals_.list();
    if (schedule) {
      reconcile("Total Purchases:", {"1", "2B"}, schedule->purchases, c_);
      reconcile("Total Sales:", {"5", "6F"}, schedule->sales, c_);
    }
    std::stable_sort(
        c_.findings.begin(), c_.findings.end(), [](const Finding& a, const Finding& b) {
          long la = a.line == 0 ? LONG_MAX : a.line, lb = b.line == 0 ? LONG_MAX : b.line;
          return la != lb ? la < lb : a.field < b.field;
        });
    for (const Finding& f : c_.findings) ++(f.severity == kError ? c_.errors : c_.exceptions);
    return std::move(c_);
  }

 private:
  StateFileCheck c_;
  FileState file_;
  CodeTotals totals_;
};

StateFileCheck unreadable(const std::string& path, const std::string& why) {
  StateFileCheck c;
  c.path = path;
  c.readable = false;
  c.why_unreadable = why;
  return c;
}

}  // namespace

StateFileCheck check_state_text(std::string_view text, const std::string& path,
                                const std::optional<ScheduleTotals>& schedule) {
  StateFileChecker checker(path);
  StateRecords records(text);
  while (const StateRecord* r = records.next()) checker.record(*r);
  return std::move(checker).finish(schedule);
}

StateFileCheck check_state_file(const std::string& path,
                                const std::optional<ScheduleTotals>& schedule) {
  StateRecords records;
  std::string why;
  if (!records.open(path, why)) return unreadable(path, why);
  StateFileChecker checker(path);
  while (const StateRecord* r = records.next()) checker.record(*r);
  if (!records.error().empty()) return unreadable(path, records.error());
  return std::move(checker).finish(schedule);
}

namespace {

// "<n> records, <e> errors, <x> exceptions".
std::string counts_of(const StateFileCheck& c) {
  auto count = [](long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  return count(c.records, "record", "records") + ", " + count(c.errors, "error", "errors") + ", " +
         count(c.exceptions, "exception", "exceptions");
}

}  // namespace

std::string check_line(const StateFileCheck& c) {
  if (!c.readable) return "State file " + c.path + ": cannot be read: " + c.why_unreadable;
  return "State file " + c.path + ": " + counts_of(c);
}

std::string check_report(const StateFileCheck& c) {
  std::ostringstream out;
  write_check_report(c, out);
  return out.str();
}

void write_check_report(const StateFileCheck& c, std::ostream& out) {
  out << "Check of the state file " << c.path << "\n";
  if (!c.readable) {
    out << "The file cannot be read: " << c.why_unreadable << "\n";
    return;
  }
  out << counts_of(c) << "\n\n";

  if (c.findings.empty()) {
    out << "No errors and no exceptions: every record passes every rule.\n";
  } else {
    for (const Finding& f : c.findings) {
      if (f.line == 0)  // a total: its label stands in the value
        out << f.value << ", field " << f.field << " (" << state_field_name(f.field) << ")";
      else if (f.field == 0)
        out << "Line " << f.line << ", the record";
      else
        out << "Line " << f.line << ", field " << f.field << " (" << state_field_name(f.field)
            << ") " << quoted(f.value);
      out << ": " << (f.severity == kError ? "error: " : "exception: ") << f.wrong << "\n";
    }
  }

  out << "\nTotals by schedule and product code\n";
  out << "Schedule  Product   Records          Gallons\n";
  for (const CodeTotal& t : c.totals) {
    out << padded(code_shown(t.schedule), 10) << padded(code_shown(t.product), 10)
        << padded(std::to_string(t.records), 7, true) << padded(gallons_text(t.gallons), 17, true);
    if (t.unreadable)
      out << "   (" << t.unreadable << (t.unreadable == 1 ? " record" : " records")
          << " without a number of gallons left out)";
    out << "\n";
  }

  if (c.reconciliations.empty()) {
    out << "\nNo printed schedule of the same run to set the totals beside.\n";
    return;
  }
  out << "\nThe state file beside the printed schedule of the same run\n";
  out << "                    State file  Printed schedule      Difference    Rounding allows\n";
  for (const Reconciliation& r : c.reconciliations) {
    const rt::Numeric allowed(rt::Number::from_parts(r.records * 5, 1));
    out << padded(r.label, 17) << padded(gallons_text(r.file_gallons), 13, true)
        << padded(r.printed.is_null() ? "(blank)" : plain(rt::Numeric(r.printed), kCents), 18, true)
        << padded(r.printed.is_null() ? "" : plain(r.difference, kCents), 16, true)
        << padded(plain(allowed, kCents), 19, true) << (r.explained ? "" : "   TOO LARGE") << "\n";
  }
}

int check_command(const std::string& path) {
  StateFileCheck c = check_state_file(path);
  if (!c.readable) {
    std::cerr << "bdsched: cannot read the state file " << path << ": " << c.why_unreadable << "\n";
    return 2;
  }
  write_check_report(c, std::cout);
  std::cout.flush();
  return c.errors == 0 ? 0 : 1;
}

}  // namespace bdsched
