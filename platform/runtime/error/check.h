// The standard error check: ends a program on a negative status.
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

#include "error/status.h"

namespace rt {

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
// While going_on_without_database() is set, a status that says the database
// cannot be reached throws DatabaseUnreachable instead (see below).
void error_check(std::source_location loc = std::source_location::current());

// --- a database that cannot be reached ---------------------------------------
//
// A program at a terminal whose database server restarts or goes away must
// not end with the user's work: it says so and lets the user try again or
// leave. A program that sets going_on_without_database(true) has the
// standard error check throw DatabaseUnreachable, with the database's
// message, for a status that says the database cannot be reached or its
// connection was lost (database_unreachable()); the ring menu whose option
// ran the statement (screen/menu.h) catches it, shows the message on the
// error line and goes on. A program that does not set it (a report run,
// whose files must not be finished half read) stops as for any other error.
bool database_unreachable(Status s);  // err::kConnect, kConnectionLost, kCommitUnknown
void going_on_without_database(bool on);

struct DatabaseUnreachable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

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
