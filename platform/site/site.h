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
//   save_report                    a copy of a finished report, as text or PDF
//   os_user                        who runs the program
//
// Routines take their arguments by value and give back at most one value.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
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
// It is made in TMPDIR when a name fits there, else in /tmp (a TMPDIR of
// more than 10 characters leaves no room for the file's own name). Where the
// folder's file system allows it the file has no name in the folder at all,
// so that nothing of it stays behind however the run ends (kill -9 too): the
// name given back is its descriptor's path, "/proc/self/fd/N", which opens
// it in this process only (a command is handed it as its standard input).
// Elsewhere it is "bds<process>-<random>" in the folder, which the standard
// error check and the signal handlers remove, and which the next run's
// get_mktemp removes once its process no longer runs.
rt::Char<20> get_mktemp();
// Removes (or, unnamed, closes) a file that get_mktemp made, once its report
// is done with.
void drop_mktemp(const rt::Char<20>& name);

// Runs `command` with /bin/sh and gives back its output without the final
// line feed.
rt::Char<512> rx_shell(const rt::Char<100>& command);

// The "Output" menu over a finished report file: View, Print, Save, Exit.
// The row count is shown on the message line. A file that get_mktemp made
// is the menu's to remove: it goes when the menu ends.
//
// Print pipes the report to the command in PRINT_COMMAND (default "lp"):
// the text as it stands when PRINT_FORMAT is "text" (the default), or its
// PDF (see save_report) when it is "pdf", for a queue that takes PDF.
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
// and an option before Exit for each of `others`. It removes no file: the
// caller drops its temporary files (drop_mktemp) once the menu ends.
void output_menu(const std::string& title, const std::string& path, const std::string& said,
                 const std::vector<OtherReport>& others = {});

// Writes a copy of the finished report `report` at `to`: a PDF when `to`
// ends in ".pdf" (in any case), else the text as it stands. The PDF has a
// landscape US Letter page for each page of 49 lines, in a fixed-width font
// sized so that 178 columns fit between the margins; its lines are as
// printed (printer commands not drawn: the landscape command is the page's
// orientation), as the pager shows them. The
// copy takes `to`'s place only when complete (rt::ReplacementFile): on a
// failure `to` keeps what it held, and `why` says what went wrong.
//
// `going` is told now and then how far the copy has come: the pages drawn
// and the pages in all for a PDF, the bytes copied and the bytes in all for
// the text. When it gives back false the copy stops: `to` keeps what it
// held and `why` is kStopped.
using CopyProgress = std::function<bool(long long done, long long of)>;
extern const char* const kStopped;
[[nodiscard]] bool save_report(const std::string& report, const std::string& to, std::string& why,
                               const CopyProgress& going = {});
[[nodiscard]] bool write_report_pdf(const std::string& report, const std::string& to,
                                    std::string& why, const CopyProgress& going = {});

// The PDF of a report (as write_report_pdf makes it) made from the report's
// text as it comes, in blocks: the report as it is written (its tap), or a
// file read a block at a time. Only the page being gathered is held. The
// PDF takes `to`'s place at finish(), complete, or not at all.
//
//   site::ReportPdf pdf(path);
//   if (!pdf.begin(why)) ...;       // the file's place, the writer's library and font
//   pdf.take(block) ...;            // false once it has failed: the rest is not needed
//   if (!pdf.finish(why)) ...;
class ReportPdf {
 public:
  explicit ReportPdf(const std::string& to);
  ~ReportPdf();
  ReportPdf(const ReportPdf&) = delete;
  ReportPdf& operator=(const ReportPdf&) = delete;

  [[nodiscard]] bool begin(std::string& why);
  bool take(std::string_view bytes);
  [[nodiscard]] bool finish(std::string& why);
  // Drops what was made: `to` keeps what it held.
  void abandon();
  // The pages drawn so far.
  long long pages() const;

 private:
  struct Making;
  std::unique_ptr<Making> m_;
};
bool is_pdf_path(const std::string& path);
// A path as the full path it names from the current directory, to say where
// a file went.
std::string full_path(const std::string& path);
// A count as the progress lines show it: 1234567 as "1,234,567".
std::string with_commas(long long n);

// The operating-system user running the program, by its effective user id:
// its name, or its number when the system has none for it. For the records
// that name who wrote something (the pump history, the register of filings).
const rt::Char<32>& os_user();

}  // namespace site
