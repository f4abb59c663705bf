// The check of a state file before it is filed: every record read once
// against the rules of the record layout (errors: the state would reject the
// file, or a figure is plainly wrong; exceptions: legal, but a person must
// look before filing), the records and gallons per schedule code and product
// code, and the purchases and sales set beside the printed schedule's totals
// of the same run. The check needs no database and never changes the file.
//
//   StateFileCheck c = check_state_file("/home/clerk/blender");
//   std::cout << check_report(c);          // findings, then the totals
//   c.errors == 0                          // fit to file
#pragma once

#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bdsched/state_records.h"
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

// The records of one schedule code and product code, as the file holds them.
struct CodeTotal {
  std::string schedule;
  std::string product;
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
  // By schedule code, then product code.
  std::vector<CodeTotal> list() const;

 private:
  std::map<std::pair<std::string, std::string>, CodeTotal> t_;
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

struct StateFileCheck {
  std::string path;
  bool readable = true;
  std::string why_unreadable;  // the system's reason
  long records = 0;            // lines of the file
  long errors = 0;
  long exceptions = 0;
  std::vector<Finding> findings;  // by line, then field
  std::vector<CodeTotal> totals;  // by schedule code, then product code
  // Only when the check knows the printed schedule of the same run.
  std::vector<Reconciliation> reconciliations;
};

// Checks the file at `path`. With `schedule`, the file's purchases and sales
// are set beside those totals; a difference larger than the rounding of the
// records can explain is an error.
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
// has written one, and stays false when the path is no regular file (a
// device, a named pipe), which is never read back. `written` is the lines the
// run wrote into it.
struct CheckedRun {
  bool checked = false;
  long written = 0;
  StateFileCheck check;
};
extern CheckedRun mv_state_check;

// Checks the state file the run has just written, against the printed
// schedule's totals, into mv_state_check; a path that is no regular file is
// left unread. Shows nothing.
void check_state_file_of_run(const std::string& path, const ScheduleTotals& schedule);

}  // namespace bdsched
