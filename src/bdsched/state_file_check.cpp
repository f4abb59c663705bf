// The state file's check: the rules of the record layout in one table, one
// pass over the file's lines, the totals per schedule and product code, the
// reconciliation with the printed schedule and the check's report.
//
// The rules follow what format_asciifile_report can write. A record that is
// not 35 fields is read no further: its fields cannot be told apart.
//
// The rule of a document entered twice is the one that looks across the
// file: each record with a document number gives a fingerprint of its
// schedule, product, document and gallons, and the fingerprints, sorted at
// the end (spilled_sort.h), give the records whose fingerprint an earlier
// record had. Its findings join the others, in line order, as the check
// finishes.
#include "bdsched/state_file_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "bdsched/spilled_sort.h"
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
  long type_line = 0;  // the first record with a return type, and its type
  std::string type;
  bool types_differ = false;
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

bool return_type(std::string_view v) {
  return v == "O" || v == "A";
}

// Every record of a return is of the one type, original or amended.
bool same_return_type(Subject& s) {
  if (!return_type(s.v)) {
    s.file.types_differ = true;
    return true;  // said by the type rule
  }
  if (s.file.type_line == 0) {
    s.file.type_line = s.r.line;
    s.file.type = std::string(s.v);
  }
  if (s.v == s.file.type) return true;
  s.file.types_differ = true;
  s.more = " (line " + std::to_string(s.file.type_line) + ": " + s.file.type + ")";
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
    {{3}, kError, Scope::Every, [](Subject& s) { return return_type(s.v); }, "is not a return type: \"O\" (original) or \"A\" (amended)"},
    {{3}, kError, Scope::Every, same_return_type, "is not the return type of the first record"},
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

// The findings of one record, in rule order.
void check_record(const Record& r, FileState& file, std::vector<Finding>& found) {
  if (r.too_long) {
    // Its fields cannot be told apart, nor is it kept whole to say more.
    found.push_back({.line = r.line,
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
      found.push_back({.line = r.line,
                       .field = n,
                       .severity = rule.severity,
                       .value = s.shown ? *s.shown : std::string(s.v),
                       .wrong = rule.wrong + s.more});
    }
  }
}

// The rule of a document entered twice, said after the other findings of
// its field (15) and before those of later fields.
constexpr int kEnteredTwiceField = 15;
const char* const kEnteredTwice = "may be entered twice";

bool looks_for_twice(const Record& r) {
  return r.complete() && !zero_activity(r) && !r.f[15].empty();
}

// A document number as the sort carries it in a number: up to seven
// characters as they stand, or up to sixteen digits; what is longer keeps
// its first seven characters, and is shown with "..." after them.
std::uint64_t document_code(std::string_view d) {
  if (d.size() <= 7) {
    std::uint64_t c = std::uint64_t(d.size()) << 56;
    for (size_t i = 0; i < d.size(); ++i)
      c |= std::uint64_t(static_cast<unsigned char>(d[i])) << (8 * i);
    return c;
  }
  if (d.size() <= 16 && all_digits(d)) {
    std::uint64_t v = 0;
    for (char ch : d) v = v * 10 + std::uint64_t(ch - '0');
    return (std::uint64_t(0x80 | d.size()) << 56) | v;
  }
  std::uint64_t c = std::uint64_t(0xff) << 56;
  for (size_t i = 0; i < 7; ++i) c |= std::uint64_t(static_cast<unsigned char>(d[i])) << (8 * i);
  return c;
}

std::string document_text(std::uint64_t c) {
  const unsigned top = unsigned(c >> 56);
  const std::uint64_t low = c & ((std::uint64_t(1) << 56) - 1);
  if (top <= 7 || top == 0xff) {
    std::string d;
    for (unsigned i = 0; i < (top == 0xff ? 7u : top); ++i) d += char((low >> (8 * i)) & 0xff);
    return top == 0xff ? d + "..." : d;
  }
  std::string d = std::to_string(low);
  const size_t width = top & 0x7f;
  return d.size() < width ? std::string(width - d.size(), '0') + d : d;
}

// The fingerprint of a record for the rule: its schedule, product, document
// and gallons. Two different records share one by chance with odds of one
// in 2^64 for a pair: in a month of millions of records, never in practice.
std::uint64_t fingerprint(const Record& r, std::string& key) {
  key.clear();
  for (int n : {6, 7, 15, 33}) (key += r.f[size_t(n)]) += '*';
  return std::hash<std::string_view>{}(key);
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
  if (!rc.explained) {
    c.findings.add({.line = 0,
                    .field = 33,
                    .severity = kError,
                    .value = label.substr(0, label.size() - 1),
                    .wrong = why});
    ++c.errors;
  }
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
  auto key = std::make_pair(std::string(r.f[6]), std::string(r.f[7]));
  auto at = t_.find(key);
  CodeTotal* ct;
  if (at != t_.end()) {
    ct = &at->second;
  } else if (t_.size() < kCodesTotalled) {
    ct = &t_[key];
    ct->schedule = r.f[6];
    ct->product = r.f[7];
  } else {
    ct = &others_;
    if (others_.others < kOtherCodesCounted && others_seen_.insert(key).second) ++others_.others;
  }
  ++ct->records;
  if (auto g = gallons_of(r.f[33]))
    ct->gallons += *g;
  else
    ++ct->unreadable;
}

std::vector<CodeTotal> CodeTotals::list() const {
  std::vector<CodeTotal> out;
  for (const auto& [key, t] : t_) out.push_back(t);
  if (others_.records > 0) out.push_back(others_);
  return out;
}

std::string gallons_text(long long gallons) {
  return plain(rt::Numeric(rt::Number(gallons)), kWhole);
}

const char* state_field_name(int n) {
  return n >= 0 && n <= kFields ? kFieldNames[n] : "";
}

// --- the findings, kept as they are made -------------------------------------

// Findings one after the other, each as its line, field, severity and the
// lengths and bytes of its two texts; in memory up to kHeld bytes, then in
// an anonymous temporary file.
struct FindingList::Store {
  static constexpr size_t kHeld = 256 * 1024;
  std::string held;
  std::FILE* file = nullptr;
  bool spill_failed = false;

  ~Store() {
    if (file) std::fclose(file);
  }
  void add(const Finding& f) {
    auto put = [&](const void* p, size_t n) { held.append(static_cast<const char*>(p), n); };
    const std::int64_t line = f.line;
    const std::int32_t field = f.field;
    const char severity = f.severity == kError ? 'E' : 'X';
    const std::uint32_t vn = std::uint32_t(f.value.size()), wn = std::uint32_t(f.wrong.size());
    put(&line, sizeof line);
    put(&field, sizeof field);
    put(&severity, 1);
    put(&vn, sizeof vn);
    put(&wn, sizeof wn);
    held += f.value;
    held += f.wrong;
    if (held.size() < kHeld || spill_failed) return;
    if (!file) file = std::tmpfile();
    if (file && std::fwrite(held.data(), 1, held.size(), file) == held.size()) {
      held.clear();
    } else {
      spill_failed = true;  // no room in a temporary file: they stay in memory
    }
  }
  // Calls `each` with every finding, from the file's first to the last held.
  void for_each(const std::function<void(const Finding&)>& each) const {
    std::string bytes;
    size_t at = 0;
    auto parse = [&](bool last) {
      for (;;) {
        const size_t head =
            sizeof(std::int64_t) + sizeof(std::int32_t) + 1 + 2 * sizeof(std::uint32_t);
        if (bytes.size() - at < head) break;
        const char* p = bytes.data() + at;
        std::int64_t line;
        std::int32_t field;
        std::uint32_t vn, wn;
        std::memcpy(&line, p, sizeof line);
        std::memcpy(&field, p + 8, sizeof field);
        const char severity = p[12];
        std::memcpy(&vn, p + 13, sizeof vn);
        std::memcpy(&wn, p + 17, sizeof wn);
        if (bytes.size() - at < head + vn + wn) break;
        Finding f;
        f.line = long(line);
        f.field = field;
        f.severity = severity == 'E' ? kError : kException;
        f.value.assign(p + head, vn);
        f.wrong.assign(p + head + vn, wn);
        at += head + vn + wn;
        each(f);
      }
      bytes.erase(0, at);
      at = 0;
      (void)last;
    };
    if (file) {
      std::fflush(file);
      std::string block(64 * 1024, '\0');
      for (long offset = 0;;) {
        const ssize_t got = ::pread(::fileno(file), block.data(), block.size(), offset);
        if (got <= 0) break;
        offset += got;
        bytes.append(block.data(), size_t(got));
        parse(false);
      }
    }
    bytes += held;
    parse(true);
  }
};

FindingList::FindingList() : store_(std::make_shared<Store>()) {}

void FindingList::add(const Finding& f) {
  store_->add(f);
  ++count_;
}

void FindingList::for_each(const std::function<void(const Finding&)>& each) const {
  store_->for_each(each);
}

std::vector<Finding> FindingList::all() const {
  std::vector<Finding> v;
  for_each([&](const Finding& f) { v.push_back(f); });
  return v;
}

// --- the check of one file --------------------------------------------------------

// What the check keeps from line to line: only what the rules remember from
// one record to the next, never the file itself (a large month's file is
// hundreds of megabytes).
class StateFileChecker::Rules {
 public:
  explicit Rules(const std::string& path) { c_.path = path; }

  StateFileCheck finish(const std::optional<ScheduleTotals>& schedule) {
    if (c_.records == 0)
      found_.add({.line = 1,
                  .field = 0,
                  .severity = kError,
                  .value = "",
                  .wrong = "is missing: the file holds no record"});
    join_entered_twice();
    if (!file_.types_differ) c_.return_type = file_.type;
    c_.totals = totals_.list();
    if (schedule) {
      reconcile("Total Purchases:", {"1", "2B"}, schedule->purchases, c_);
      reconcile("Total Sales:", {"5", "6F"}, schedule->sales, c_);
    }
    return std::move(c_);
  }

  // A carriage return before the line feed is said once, by the record's
  // own rule; the reader keeps it out of field 35.
  void record(const Record& r) {
    c_.records = r.line;
    record_found_.clear();
    check_record(r, file_, record_found_);
    // By field, in rule order within a field.
    std::stable_sort(record_found_.begin(), record_found_.end(),
                     [](const Finding& a, const Finding& b) { return a.field < b.field; });
    for (const Finding& f : record_found_) found_.add(f);
    if (looks_for_twice(r))
      twice_.add({fingerprint(r, key_), std::uint64_t(r.line), document_code(r.f[15])});
    totals_.add(r);
  }

 private:
  // The records whose fingerprint an earlier record had, each said at its
  // line after the findings of its first fifteen fields, go into the
  // check's findings with the others.
  void join_entered_twice() {
    SpilledSort later;  // line, the first line with its fingerprint, document
    std::uint64_t print = 0, first_line = 0;
    bool any = false;
    for (SpilledSort::Entry e; twice_.next(e);) {
      if (any && e.a == print) {
        later.add({e.b, first_line, e.c});
      } else {
        any = true;
        print = e.a;
        first_line = e.b;
      }
    }
    SpilledSort::Entry next;
    bool have = later.next(next);
    auto say_twice = [&] {
      keep({.line = long(next.a),
            .field = kEnteredTwiceField,
            .severity = kException,
            .value = document_text(next.c),
            .wrong = std::string(kEnteredTwice) + ": line " + std::to_string(next.b) +
                     " has the same document number, schedule, product and gallons"});
      have = later.next(next);
    };
    found_.for_each([&](const Finding& f) {
      const auto line = std::uint64_t(f.line);
      while (have && (next.a < line || (next.a == line && f.field > kEnteredTwiceField)))
        say_twice();
      keep(f);
    });
    while (have) say_twice();
  }

  // A finding into the check's list, counted.
  void keep(const Finding& f) {
    c_.findings.add(f);
    ++(f.severity == kError ? c_.errors : c_.exceptions);
  }

  StateFileCheck c_;
  FileState file_;
  CodeTotals totals_;
  FindingList found_;
  std::vector<Finding> record_found_;
  SpilledSort twice_;
  std::string key_;
};

StateFileChecker::StateFileChecker(const std::string& path)
    : rules_(std::make_unique<Rules>(path)) {}
StateFileChecker::~StateFileChecker() = default;

void StateFileChecker::record(const StateRecord& r) {
  rules_->record(r);
}

StateFileCheck StateFileChecker::finish(const std::optional<ScheduleTotals>& schedule) {
  return rules_->finish(schedule);
}

namespace {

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
  return checker.finish(schedule);
}

StateFileCheck check_state_file(const std::string& path,
                                const std::optional<ScheduleTotals>& schedule) {
  StateRecords records;
  std::string why;
  if (!records.open(path, why)) return unreadable(path, why);
  StateFileChecker checker(path);
  while (const StateRecord* r = records.next()) checker.record(*r);
  if (!records.error().empty()) return unreadable(path, records.error());
  return checker.finish(schedule);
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
  out << counts_of(c) << "\n";
  if (c.return_type == "O")
    out << "An original return: field 3 is \"O\" on every record.\n";
  else if (c.return_type == "A")
    out << "An amended return: field 3 is \"A\" on every record.\n";
  else if (c.records > 0)
    out << "No one return type: field 3 is not \"O\" on every record, nor \"A\".\n";
  out << "\n";

  if (c.findings.empty()) {
    out << "No errors and no exceptions: every record passes every rule.\n";
  } else {
    c.findings.for_each([&](const Finding& f) {
      if (f.line == 0)  // a total: its label stands in the value
        out << f.value << ", field " << f.field << " (" << state_field_name(f.field) << ")";
      else if (f.field == 0)
        out << "Line " << f.line << ", the record";
      else
        out << "Line " << f.line << ", field " << f.field << " (" << state_field_name(f.field)
            << ") " << quoted(f.value);
      out << ": " << (f.severity == kError ? "error: " : "exception: ") << f.wrong << "\n";
    });
  }

  out << "\nTotals by schedule and product code\n";
  out << "Schedule  Product   Records          Gallons\n";
  for (const CodeTotal& t : c.totals) {
    if (t.others)
      out << padded(std::to_string(t.others) + (t.others == kOtherCodesCounted ? "+" : "") +
                        (t.others == 1 ? " other code" : " other codes"),
                    20);
    else
      out << padded(code_shown(t.schedule), 10) << padded(code_shown(t.product), 10);
    out << padded(std::to_string(t.records), 7, true) << padded(gallons_text(t.gallons), 17, true);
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

namespace {

// The check of `path` as check_state_file() makes it, saying on standard
// error how far it has come, a few times a second, when that is a terminal.
StateFileCheck check_with_progress(const std::string& path) {
  if (!::isatty(STDERR_FILENO)) return check_state_file(path);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return unreadable(path, std::strerror(errno));
  struct stat st;
  const long long size = ::fstat(fd, &st) == 0 ? (long long)st.st_size : 0;
  std::string block(256 * 1024, '\0'), why;
  long long read_so_far = 0;
  auto last = std::chrono::steady_clock::now();
  bool shown = false;
  StateRecords records([&]() -> std::string_view {
    for (;;) {
      const ssize_t got = ::read(fd, block.data(), block.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) why = std::strerror(errno);
      if (got <= 0) return {};
      read_so_far += got;
      const auto now = std::chrono::steady_clock::now();
      if (!shown || now - last >= std::chrono::milliseconds(250)) {
        last = now;
        shown = true;
        std::fprintf(stderr, "\rChecking %s: %lld%%\x1b[K", path.c_str(),
                     size > 0 ? std::min(100LL, read_so_far * 100 / size) : 100LL);
      }
      return std::string_view(block.data(), size_t(got));
    }
  });
  StateFileChecker checker(path);
  while (const StateRecord* r = records.next()) checker.record(*r);
  ::close(fd);
  if (shown) std::fputs("\r\x1b[K", stderr);
  if (!why.empty()) return unreadable(path, why);
  return checker.finish();
}

}  // namespace

int check_command(const std::string& path) {
  StateFileCheck c = check_with_progress(path);
  if (!c.readable) {
    std::cerr << "bdsched: cannot read the state file " << path << ": " << c.why_unreadable << "\n";
    return 2;
  }
  write_check_report(c, std::cout);
  std::cout.flush();
  return c.errors == 0 ? 0 : 1;
}

}  // namespace bdsched
