// The register of filings, table bd_filing: one row for each run of the
// schedule that got as far as its state file, naming the period and codes,
// the return type, the file (its path, SHA-256 and size), what the check
// found in it, its archive copy, who ran it, when and how, and the outcome.
//
//   BdFiling row = ...;                         // the run's values
//   Recorded r = record_filing(row);            // its own transaction
//   if (r.outcome != Recorded::Yes) ...         // r.why says why not
//
//   if (auto last = last_written_filing(mv_rec_parm.enddate)) ...
//
// A database made before the register has no table bd_filing: every read
// here then finds nothing, and a write says so (NoRegister), so that a run
// still writes its files.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sql/sql.h"
#include "value/record.h"
#include "value/value.h"

namespace bdsched {

// One row of bd_filing, its columns in table order. The two times are the
// database's clock as its text (SQLite: "yyyy-mm-dd hh:mm:ss" in UTC;
// PostgreSQL: the same with fractions of a second and the offset).
struct BdFiling {
  rt::Integer bdf_number;
  rt::Date bdf_begdate;
  rt::Date bdf_enddate;
  rt::Char<10> bdf_prod1;
  rt::Char<10> bdf_prod2;
  rt::Char<10> bdf_prod3;
  rt::Char<10> bdf_prod4;
  rt::Char<1> bdf_type;  // "O" an original return, "A" an amended one
  rt::Char<512> bdf_path;
  rt::Char<64> bdf_sha256;
  rt::Decimal<15, 0> bdf_size;
  rt::Integer bdf_records;
  rt::Integer bdf_errors;
  rt::Integer bdf_exceptions;
  rt::Decimal<15, 0> bdf_purchases;
  rt::Decimal<15, 0> bdf_sales;
  rt::Char<512> bdf_archive;
  rt::Char<63> bdf_db_user;
  rt::Char<32> bdf_os_user;
  rt::Char<40> bdf_started;
  rt::Char<40> bdf_ended;
  rt::Char<10> bdf_how;     // "screen" or "unattended"
  rt::Char<7> bdf_outcome;  // "written", "stopped" or "failed"
  RT_FIELDS(bdf_number, bdf_begdate, bdf_enddate, bdf_prod1, bdf_prod2, bdf_prod3, bdf_prod4,
            bdf_type, bdf_path, bdf_sha256, bdf_size, bdf_records, bdf_errors, bdf_exceptions,
            bdf_purchases, bdf_sales, bdf_archive, bdf_db_user, bdf_os_user, bdf_started, bdf_ended,
            bdf_how, bdf_outcome)
};

// Whether the database holds the register (a database made before it does
// not, until dbinit --upgrade adds it).
bool register_kept();

// The database's clock now, as its text.
rt::Char<40> database_clock();

struct Recorded {
  enum Outcome {
    Yes,         // the row stands
    NoRegister,  // the database has no table bd_filing
    Refused,     // the database did not take the row (no right to write, a lock held)
  } outcome = Yes;
  std::string why;  // the database's message when refused
};

// Writes `row` in a transaction of its own, numbered after the last row
// (bdf_number is set here) and timed by the database's clock at the write
// (bdf_ended). Nothing of a failure goes to the standard error check: the
// caller tells the clerk.
Recorded record_filing(BdFiling& row);

// The newest row with the outcome "written" whose period ends in the month
// of `enddate`; none for a NULL date or without a register.
std::optional<BdFiling> last_written_filing(const rt::Date& enddate);

// Whether a row of the register holds this SHA-256 (64 hex digits).
bool on_register(const std::string& sha256);

// The rows of the register, newest first; with `month`, only those whose
// period ends in that month. Empty without a register.
std::vector<BdFiling> filings(const std::optional<rt::Date>& month = std::nullopt);

// A time of the database's clock (the text of bdf_started or bdf_ended) in
// the local time of this machine, as "mm/dd/yyyy hh:mm"; the date alone
// with `date_only`. The text as it stands when it cannot be read.
std::string local_time(const rt::Char<40>& clock, bool date_only = false);

}  // namespace bdsched
