// Outcome codes shared by the whole runtime: `status`, `sqlca`, `int_flag`,
// the numbered error codes, and the standard error check that ends a program
// on a negative status.
//
// The check reports the module (the source file's stem), the source line, the
// status and the database's own message, writes it to the error log when one
// is started, restores the terminal through the registered clean-ups, prints
// it on standard error and ends the process with exit status 1. Tests swap the
// final step for an exception (see FaultTrap).
#pragma once

#include <functional>
#include <source_location>
#include <stdexcept>
#include <string>

namespace rt {

using Status = int;  // 0 success, 100 no row, negative an error

struct Sqlca {
  int sqlcode = 0;
  std::string sqlerrm;  // the database's message for the last error
  long sqlerrd2 = 0;    // rows touched by the last insert, update or delete
};

extern Status status;
extern Sqlca sqlca;
extern int int_flag;

constexpr Status kNotFound = 100;

namespace err {
// Codes our runtime gives its own faults; the database's errors are mapped to
// the same numbering by each backend (sql/backend.h).
constexpr Status kSmallIntRange = -1214;  // value too large for a SMALLINT
constexpr Status kIntegerRange = -1215;   // value too large for an INTEGER
constexpr Status kDecimalRange = -1226;   // value exceeds the DECIMAL precision
constexpr Status kBadDate = -1205;        // no valid date
constexpr Status kBadNumber = -1213;      // text is no number
constexpr Status kArithmetic = -1202;     // overflow or division by zero
constexpr Status kSyntax = -201;          // statement the database cannot read
constexpr Status kNoTable = -206;         // table not in the database
constexpr Status kNoColumn = -217;        // column not in any table of the statement
constexpr Status kUnique = -268;          // unique or primary key violated
constexpr Status kNotNull = -391;         // NULL into a NOT NULL column
constexpr Status kManyRows = -284;        // single-row select found several rows
constexpr Status kLocked = -244;          // row or table locked by another user
constexpr Status kConnect = -908;         // cannot reach or open the database
constexpr Status kNoConnection = -349;    // no database is open
constexpr Status kCursorState = -400;     // fetch on a cursor that is not open
constexpr Status kFile = -1800;           // report or log file cannot be written
constexpr Status kNullValue = -3003;      // a NULL read as a number or a date (get(), number())
constexpr Status kUnexpected = -3004;     // an exception that reached a program's entry
constexpr Status kOther = -1;             // any other error of the database
}  // namespace err

struct Fault {
  Status code = 0;
  std::string message;
  std::string module;  // stem of the source file that ran the statement ("" when unknown)
  int line = 0;
  std::string place = "an assignment";  // what ran it when the module is unknown

  // "Program stopped in module dispmnt at line 120: status -268. <message>",
  // or "Program stopped in an assignment: status -1214. <message>"
  std::string report() const;
};

// Thrown in place of ending the process while a FaultTrap is alive.
struct FaultException : std::runtime_error {
  explicit FaultException(Fault f) : std::runtime_error(f.report()), fault(std::move(f)) {}
  Fault fault;
};

// The standard error check: when `status` is negative, ends the program with
// the report described above. Call it after every statement the program does
// not test itself (the SQL layer does so on its own for checked statements).
void error_check(std::source_location loc = std::source_location::current());

// Sets `status` to `code` and ends the program through the same path.
[[noreturn]] void fatal(Status code, std::string message,
                        std::source_location loc = std::source_location::current());

// The same for a fault whose source line cannot be known (a conversion in
// an assignment operator): the report says "in an assignment".
[[noreturn]] void fatal_in_assignment(Status code, std::string message);
// The same for an arithmetic operator: "in an arithmetic expression".
[[noreturn]] void fatal_in_expression(Status code, std::string message);

// For the catch at a program's entry: reports the exception being handled
// (its what() text) through the same path, status err::kUnexpected, so that
// nothing ends a program with the terminal left raw and the log silent.
//
//   int main(int argc, char** argv) try {
//     ...
//   } catch (...) {
//     rt::stop_on_exception();
//   }
[[noreturn]] void stop_on_exception(std::source_location loc = std::source_location::current());

// Clean-ups run before the report is printed (the screen registers one that
// restores the terminal). Returns an id for remove_cleanup.
int add_cleanup(std::function<void()> fn);
void remove_cleanup(int id);
void run_cleanups();

// Files that must not outlive the run even when a signal ends it (SIGTERM,
// SIGHUP, an interrupt that is not deferred): the temporary files of
// reports. remove_at_signal() keeps a copy of the path and gives back its
// slot, or -1 when all kSignalFiles slots are taken (the file is then left
// to the clean-ups alone); forget_at_signal() gives the slot back.
constexpr int kSignalFiles = 16;
int remove_at_signal(const std::string& path);
void forget_at_signal(int slot);
// Removes every such file. Safe in a signal handler.
void remove_signal_files() noexcept;
// For a run without the screen (the screen's terminal does the same in its
// own handlers): from here on SIGTERM, SIGHUP and SIGINT remove the files,
// then end the process as the signal does.
void end_on_signals_removing_files();

// While alive, faults throw FaultException instead of ending the process.
class FaultTrap {
 public:
  FaultTrap();
  ~FaultTrap();
  FaultTrap(const FaultTrap&) = delete;
  FaultTrap& operator=(const FaultTrap&) = delete;

 private:
  bool previous_;
};

std::string module_of(const std::source_location& loc);

}  // namespace rt
