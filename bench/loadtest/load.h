// The load test of the pump maintenance: many clerks saving pumps at once
// on one database while the blender schedule runs its report beside them.
//
// Each clerk is a process of its own with its own connection, running the
// program's own menu, entry and saving (dispmnt::pump_maint) on a terminal
// that types for it: Find by example, browse, Change a price, Add a pump,
// Delete one, over a shared set of pumps of one profit center, so that
// clerks meet on the same rows. What each clerk was told about each write
// (saved, or refused and why) goes into its ledger; at the end the ledger is
// checked against the pump table and its history (check.cpp).
//
// Every price a clerk saves is a value no other write gives (its tag), so
// that each stored row names the write that made it and each change names
// the row it was based on.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "dispmnt.h"

namespace load {

// The profit center of the shared pumps, and its one tank and product.
inline constexpr int kStation = 4;

enum class Kind { Find, Browse, Change, Add, Delete };
const char* kind_name(Kind k);

enum class Outcome {
  None,     // not a write
  Ok,       // the clerk was told nothing went wrong
  Refused,  // the clerk was told it was not saved (the message says why)
  Unknown,  // the clerk was never told: its program ended during the write
};
const char* outcome_name(Outcome o);

// One operation of one clerk, as its ledger keeps it.
struct Op {
  int clerk = 0;
  long seq = 0;
  Kind kind = Kind::Find;
  int pump = 0;  // the shared pump's number; 0 for a find over all of them
  Outcome outcome = Outcome::None;
  std::string message;     // the error line the clerk saw, "" for none
  std::string before;      // change, delete: tag of the row the clerk had on the screen
  std::string after;       // add, change: tag of the row the write gives
  std::string row;         // add, change: the whole row it gives (row_text)
  long long save_us = -1;  // add, change, delete: accept key to the menu again
  long long start_us = 0;  // since the start of the load
  long long end_us = 0;
};

// What the ledger says of a delete that left the pump on the screen: with no
// query active the program does nothing and says nothing.
inline constexpr const char* kStillShown = "(no message; the pump stayed on the screen)";
// And of an add or a change after which neither an error nor "Pump saved"
// showed.
inline constexpr const char* kNotSaidSaved = "(no error, and no \"Pump saved\")";

// A clerk's program that ended by the standard error check, or a clerk that
// could not go on.
struct Fault {
  int clerk = 0;
  std::string text;
};

// The 29 columns of a pump, "|" between them, NULL as "\N", CHAR without
// trailing blanks: how the ledger and the check compare whole rows.
std::string row_text(const dispmnt::RsPump& r);
// The tag of a row: its last entered price as text.
std::string tag_of(const dispmnt::RsPump& r);
// The price of tag number `n` (1 to 99999999): n / 10000 with four decimals.
std::string tag_price(long long n);

// A ledger file: one line per operation or fault.
std::string ledger_line(const Op& op);
std::string fault_line(const Fault& f);
// Reads every line of `path` into `ops` and `faults`; false when the file
// cannot be read or a line is not a ledger line (`error` says which).
bool read_ledger(const std::string& path, std::vector<Op>& ops, std::vector<Fault>& faults,
                 std::string& error);

// A row of rs_pump_audit at the shared station.
struct AuditRow {
  int pump = 0;
  std::string action, column, old_value, new_value;  // "\N" for NULL
  std::string db_user, os_user;                      // "\N" for NULL
  bool timed = false;                                // rspa_when is set
};

// What the check is given.
struct History {
  std::map<int, std::string> seeded;  // pump -> row before the load
  std::vector<Op> ops;
  std::map<int, std::string> final_rows;  // pump -> row after the load
  bool audited = true;                    // whether rs_pump_audit is to match the ledger
  std::vector<AuditRow> audit;
  std::string db_user = "\\N";  // what the history rows are to name
  std::string os_user;
};

// What the check found. Every count but the first three is a fault.
struct Findings {
  long acknowledged = 0;  // writes the clerks were told were saved
  long refused = 0;
  long unknown = 0;
  // Acknowledged writes whose row is gone without a refusal: overwritten by
  // a write that never saw them, or never stored.
  long lost = 0;
  // Acknowledged writes made on a row another acknowledged write had
  // already replaced or deleted.
  long stale = 0;
  // Stored rows that differ from the row their write gave in some column.
  long half = 0;
  // Writes the clerk was told were refused that were stored all the same,
  // and stored rows no write of the load made.
  long phantom = 0;
  // Pumps that two adds both believed they created, with no delete between.
  long double_adds = 0;
  // History rows that match no acknowledged write, acknowledged writes
  // without their history row, history rows naming the wrong users.
  long audit_mismatch = 0;
  std::vector<std::string> problems;  // one line each, for the report

  bool sound() const {
    return lost == 0 && stale == 0 && half == 0 && phantom == 0 && double_adds == 0 &&
           audit_mismatch == 0;
  }
};

Findings check(const History& h);

}  // namespace load
