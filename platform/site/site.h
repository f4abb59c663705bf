// The suite's site library: the shared routines both programs call.
//
//   startlog_filename, removelog   the error log's name, and its removal
//   banner, active_keys            the title line and the line of live keys
//   findit                         a lookup list in a window
//   get_param                      a site parameter from sys_param
//   set_cust_name                  the name to print for a customer
//   get_mktemp                     a new private temporary file
//   rx_shell                       the output of a shell command
//   output_report                  View, Print or Save a finished report
//
// Routines take their arguments by value and give back at most one value.
#pragma once

#include <string>
#include <vector>

#include "value/value.h"

namespace site {

// The error log's file name for this run: a new private file (mode 0600),
// unique per run, in the temporary directory. Every call of a run gives the
// same name.
rt::Char<80> startlog_filename();
// Deletes the log when this run wrote nothing into it (no error was
// recorded); a log with any entry is kept.
void removelog(const rt::Char<80>& name);

// The title centred on line 1 across `width` columns, with today's date.
void banner(const std::string& title, const rt::Integer& width);
// The line of live keys for a set of codes: "a" accept, "c" cancel,
// "f" lookup list, "w" help, in any combination ("ac", "acf", "acw").
void active_keys(const std::string& codes);

// A lookup list. `selector` is "product" or a select statement giving code
// and name, filtering the name with one `matches ?` and ordered by code (a
// backslash followed by "n" in it counts as white space). The user types a
// pattern for the name (default "*"), scrolls the list and chooses with
// Return: the chosen code comes back. The interrupt key leaves with NULL.
rt::Char<80> findit(const std::string& selector);

// The text of site parameter `number`, NULL when it is missing.
rt::Char<80> get_param(const rt::Integer& number);

// The company when it is not blank, else the first name and the name.
rt::Char<80> set_cust_name(const rt::Char<30>& name, const rt::Char<30>& first_name,
                           const rt::Char<30>& company);

// The name (at most 20 characters) of a new, empty temporary file that only
// this user can read, created so that no other user could have made it first.
rt::Char<20> get_mktemp();

// Runs `command` with /bin/sh and gives back its output without the final
// line feed.
rt::Char<512> rx_shell(const rt::Char<100>& command);

// The "Output" menu over a finished report file: View, Print, Save, Exit.
// The row count is shown on the message line.
void output_report(const rt::Char<20>& file, const rt::Integer& rows, const std::string& text);

// A second report that the Output menu offers beside the first: the option
// `option` opens the same menu over `file`, titled `option`, with `said` on
// the message line; Exit there comes back.
struct OtherReport {
  std::string option;
  std::string help;
  std::string file;
  std::string said;
};
// The Output menu over the report in `path`, with `said` on the message line
// and an option before Exit for each of `others`.
void output_menu(const std::string& title, const std::string& path, const std::string& said,
                 const std::vector<OtherReport>& others = {});

}  // namespace site
