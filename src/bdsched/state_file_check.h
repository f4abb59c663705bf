// The check of a state file before it is filed: every record read once
// against the rules of the record layout (errors: the state would reject the
// file, or a figure is plainly wrong; exceptions: legal, but a person must
// look before filing), the records and gallons per schedule code and product
// code, and the purchases and sales set beside the printed schedule's totals
// of the same run. The check needs no database and never changes the file.
//
// It reads the file once, as it comes (from the file, or from the run that
// writes it, block by block), and its memory does not grow with the file:
// per record it keeps only a fingerprint for the rule of a document entered
// twice, sorted in bounded memory (spilled_sort.h), and its findings go to
// a temporary file as they are made.
//
//   StateFileCheck c = check_state_file("/home/clerk/blender");
//   write_check_report(c, std::cout);      // findings, then the totals
//   c.errors == 0                          // fit to file
#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bdsched/state_records.h"
#include "report/report.h"
#include "report/tap_thread.h"
#include "value/value.h"

namespace bdsched {

enum class Severity { Error, Exception };

// One thing wrong with one record (or with the file's totals).
struct Finding {
  long line = 0;  // from 1; 0 for the totals
  int field = 0;  // 1 to 35; 0 for the record as a whole
  Severity severity = Severity::Error;
  std::string value;  // the field as it stands in the file
  std::string wrong;  // what is wrong, in plain words
};

// The name of field `n` (1 to 35) as the check's report calls it; 0 names
// the record as a whole.
const char* state_field_name(int n);

// The printed schedule's "Total Purchases" and "Total Sales" of the run that
// wrote the file: sums of the gallons before rounding.
struct ScheduleTotals {
  rt::Decimal<13, 2> purchases;
  rt::Decimal<13, 2> sales;
};

// The totals' lines: records whose schedule and product codes are past the
// first kCodesTotalled different pairs are summed in one line of their own,
// so that a file of made-up codes cannot make the table as long as the file.
constexpr size_t kCodesTotalled = 64;
constexpr long kOtherCodesCounted = 256;

// The records of one schedule code and product code, as the file holds them.
struct CodeTotal {
  std::string schedule;
  std::string product;
  // The line of the codes past kCodesTotalled: how many pairs it sums (up
  // to kOtherCodesCounted, said with a "+" when there may be more).
  long others = 0;
  long records = 0;
  long long gallons = 0;  // the sum of the whole gallons the records carry
  long unreadable = 0;    // records whose gallons are no number (left out of the sum)
};

// Records summed by schedule code and product code, as the check's totals
// sum them: records of 35 fields only, gallons that are no number counted
// apart.
class CodeTotals {
 public:
  void add(const StateRecord& r);
  // By schedule code, then product code; the others last.
  std::vector<CodeTotal> list() const;

 private:
  std::map<std::pair<std::string, std::string>, CodeTotal> t_;
  CodeTotal others_;  // the pairs past the first kCodesTotalled
  std::set<std::pair<std::string, std::string>> others_seen_;  // of them, the first few
};

// Whole gallons as the reports show them: "25,500", "-101".
std::string gallons_text(long long gallons);

// A total of the file set beside the printed schedule's.
struct Reconciliation {
  std::string label;  // "Total Purchases:" or "Total Sales:"
  long records = 0;   // records summed: each was rounded by half a gallon at most
  long long file_gallons = 0;
  rt::Decimal<13, 2> printed;  // NULL when the schedule's total is blank
  rt::Numeric difference;      // file less printed; NULL when the printed total is
  bool explained = true;       // within what the rounding of the records can make
};

// The findings of a check, in the order its report says them: by line,
// then field, those of the totals last. They are written to an anonymous
// temporary file as they are made (kept in memory only while they are few,
// or when no such file can be made), so that a file with findings on every
// line needs no more memory than a clean one. Copies share the findings.
class FindingList {
 public:
  FindingList();
  void add(const Finding& f);
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // Each finding in order, read back.
  void for_each(const std::function<void(const Finding&)>& each) const;
  // All of them at once, for a check known to have few.
  std::vector<Finding> all() const;

 private:
  struct Store;
  std::shared_ptr<Store> store_;
  size_t count_ = 0;
};

struct StateFileCheck {
  std::string path;
  bool readable = true;
  std::string why_unreadable;  // the system's reason
  long records = 0;            // lines of the file
  long errors = 0;
  long exceptions = 0;
  // "O" for an original return, "A" for an amended one: field 3 of every
  // record; "" when the records hold no one type.
  std::string return_type;
  FindingList findings;
  std::vector<CodeTotal> totals;  // by schedule code, then product code; the others last
  // Only when the check knows the printed schedule of the same run.
  std::vector<Reconciliation> reconciliations;
};

// The check of one file, given its records in order (StateRecords reads
// them from a file, from memory, or from the blocks of the run that writes
// the file).
class StateFileChecker {
 public:
  // `path` names the file in the report.
  explicit StateFileChecker(const std::string& path);
  ~StateFileChecker();
  StateFileChecker(const StateFileChecker&) = delete;
  StateFileChecker& operator=(const StateFileChecker&) = delete;

  void record(const StateRecord& r);
  // The file has ended. With `schedule`, the file's purchases and sales are
  // set beside those totals; a difference larger than the rounding of the
  // records can explain is an error.
  StateFileCheck finish(const std::optional<ScheduleTotals>& schedule = std::nullopt);

 private:
  class Rules;
  std::unique_ptr<Rules> rules_;
};

// Checks the file at `path` (see StateFileChecker::finish for `schedule`).
StateFileCheck check_state_file(const std::string& path,
                                const std::optional<ScheduleTotals>& schedule = std::nullopt);
// The same over the file's bytes; `path` only names it in the report.
StateFileCheck check_state_text(std::string_view text, const std::string& path,
                                const std::optional<ScheduleTotals>& schedule = std::nullopt);

// "State file <path>: <n> records, <e> errors, <x> exceptions".
std::string check_line(const StateFileCheck& c);
// The check's report: a heading, the findings (or a single line saying there
// are none), the totals per schedule and product code and, after a run, the
// reconciliation with the printed schedule. Lines end in a line feed.
std::string check_report(const StateFileCheck& c);
// The same report written to `out` as it is made (a large month's report
// is megabytes).
void write_check_report(const StateFileCheck& c, std::ostream& out);

// `bdsched --check FILE`: the report on standard output. Gives back the exit
// status: 0 without errors (exceptions alone do not fail), 1 with errors, 2
// when the file cannot be read (said on standard error).
int check_command(const std::string& path);

// The check of the state file the run has just written, kept for the output
// menu (and for a run from the command line); `checked` is false until a run
// has written one. `written` is the lines the run wrote into it.
struct CheckedRun {
  bool checked = false;
  long written = 0;
  StateFileCheck check;
};
extern CheckedRun mv_state_check;

// The check of the state file a run writes, made as the run writes it: the
// blocks of the report (its tap) go to a thread of their own that checks
// them, so that the check takes the run no time of its own on a machine of
// more than one core, and the file is never read back (a device or a named
// pipe is checked as well as a file: what was written to it). finish()
// waits for the last record and keeps the check, against the printed
// schedule's totals, in mv_state_check. Shows nothing. A run that stops
// before finish() stops the thread.
class CheckOfRun {
 public:
  explicit CheckOfRun(const std::string& path);

  // For the state file's report, before it starts.
  rt::Report::Tap tap() { return thread_.tap(); }
  void finish(const ScheduleTotals& schedule);

 private:
  StateFileChecker checker_;
  rt::TapThread thread_;  // after the checker: it stops before the checker goes
};

}  // namespace bdsched
