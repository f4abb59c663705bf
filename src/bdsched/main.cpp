// Program entry of bdsched, the Michigan blender schedule: reads the command
// line, then checks a state file (--check FILE), compares two (--compare),
// lists the register of filings (--filings), or runs unattended with the
// parameters it gives, or, with no arguments, starts the error log,
// connects to the database, sets the screen options, defers the interrupt
// key and runs the driver.
#include <optional>
#include <string>
#include <vector>

#include "bdsched/bdsched.h"
#include "bdsched/compare_filings.h"
#include "bdsched/filings_list.h"
#include "bdsched/state_file_check.h"
#include "bdsched/unattended.h"
#include "cmdline/command_line.h"
#include "error/errorlog.h"
#include "screen/screen.h"
#include "site/site.h"
#include "sql/sql.h"

namespace {

// What the options that stand alone take: the check of a file, the
// comparison of two, the list of the register.
struct Commands {
  // Unset when --check was not given, an empty string when it came without a FILE, else the path.
  // main needs all three cases, so test for presence first and for emptiness second.
  std::optional<std::string> check;
  // OLD and NEW in the order typed. main indexes [0] and [1] as soon as this is not empty, so it
  // relies on the option entry asking for two values.
  std::vector<std::string> compare;
  bool filings = false;
  // The first day of the month asked for; unset lists the filings of every month.
  std::optional<rt::Date> period;
  // --period counts here although it does nothing by itself: without it, a lone --period would
  // fall through main and start the interactive program instead of reaching its usage error.
  // --check is left out because it may also accompany a run.
  bool stand_alone() const { return !compare.empty() || filings || period; }
};

// The program's options, one entry each; without arguments the program is
// the interactive one. What the options take goes into `asked` and `job`.
rt::CommandLine command_line(Commands& asked, bdsched::Unattended& job) {
  // The lambdas below capture by reference and are called after this function has returned, so
  // they may only reach the caller's objects. `check` is another name for asked.check, not a local
  // copy; a plain local captured here would dangle.
  std::optional<std::string>& check = asked.check;
  return {
      .program = "bdsched",
      .usage = {"",
                "--from DATE --to DATE --products CODES --state PATH [--schedule FILE] [--amended] "
                "[--check]",
                "--check FILE", "--compare OLD NEW", "--filings [--period MM/YYYY]"},
      .about =
          "Produces the Michigan Blender Schedule of Sales and Purchases for biodiesel\n"
          "blends from database dunmaris: the printed landscape schedule, offered\n"
          "through the Output menu, and the state's ASCII file. Without arguments it\n"
          "asks for the period, the four blend product codes and the state file's path\n"
          "on a terminal of at least 24 lines by 80 columns. With --from, --to,\n"
          "--products and --state it runs unattended, without a terminal, and says on\n"
          "one line what it wrote.",
      .options =
          {
              {.name = "--from",
               .value_name = "DATE",
               .help = "first day of the period, as the screen takes it (mm/dd/yyyy)",
               .take = [&](std::string_view v) { return job.take_from(v); }},
              {.name = "--to",
               .value_name = "DATE",
               .help = "last day of the period; its month is the report period",
               .take = [&](std::string_view v) { return job.take_to(v); }},
              {.name = "--products",
               .value_name = "CODES",
               .help = "the clear B05, clear B20, dyed D05 and dyed D20 product codes,\n"
                       "separated by commas; a code left out is empty",
               .take = [&](std::string_view v) { return job.take_products(v); }},
              {.name = "--state",
               .value_name = "PATH",
               .help = "the state file to write; empty (\"\") for $HOME/blender",
               .take = [&](std::string_view v) { return job.take_state(v); }},
              {.name = "--schedule",
               .value_name = "FILE",
               .help = "keep the printed schedule in FILE: a PDF when FILE ends in .pdf,\n"
                       "else the text; without it the schedule is not kept",
               .take = [&](std::string_view v) { return job.take_schedule(v); }},
              {.name = "--amended",
               .help = "file an amended return: \"A\" in field 3 of every record, and\n"
                       "\"Amended Return\" on the schedule's first page; without it a\n"
                       "run files an original return (\"O\")",
               .take =
                   [&](std::string_view) {
                     // The option has no value to judge, so it reports no fault: an empty string
                     // means accepted, and other text is the message, as with take_period.
                     job.file_amended();
                     return std::string();
                   }},
              {.name = "--check",
               .value_name = "FILE",
               .help = "check a state file written earlier, without the database, and\n"
                       "print the check's report; exit status 1 when the file has\n"
                       "errors (exceptions alone do not fail), 2 when it cannot be read.\n"
                       "After a run's options, without FILE: check the state file the\n"
                       "run writes, against its schedule's totals",
               .take =
                   [&](std::string_view file) {
                     // Assigning even an empty text makes the optional hold a value, which is how
                     // main learns that --check was given without FILE.
                     check = std::string(file);
                     return std::string();
                   },
               .value_optional = true},
              {.name = "--compare",
               .value_name = "OLD NEW",
               .help = "compare two state files (two filings of a period, e.g. two copies\n"
                       "of the archive): the records added, removed and changed, then the\n"
                       "totals per schedule and product code before and after; exit\n"
                       "status 0 when they hold the same records, 1 when they differ, 2\n"
                       "when either is no state file",
               .take =
                   [&](std::string_view file) {
                     // Called once for each of the two values, so the first call stores OLD and
                     // the second NEW.
                     asked.compare.emplace_back(file);
                     return std::string();
                   },
               .values = 2},
              {.name = "--filings",
               .help = "list the register of filings, newest first, with whether each\n"
                       "state file is still the one filed",
               .take =
                   [&](std::string_view) {
                     // Only notes the request. The list is written from main once the whole line
                     // is read, so --period may stand before or after --filings.
                     asked.filings = true;
                     return std::string();
                   }},
              {.name = "--period",
               .value_name = "MM/YYYY",
               .help = "with --filings: only the filings of that month",
               .take =
                   [&](std::string_view v) {
                     // Parsed into a local first, so that a faulty text leaves asked.period unset.
                     // "03/2024" stores March 1, 2024.
                     rt::Date month;
                     std::string fault = bdsched::take_period(v, month);
                     if (fault.empty()) asked.period = month;
                     return fault;
                   }},
          },
      .more =
          "Settings:\n"
          "  DATABASE_URL   where database dunmaris is: an SQLite file path or sqlite:\n"
          "                 URI, a postgresql:// URI or libpq's key=value form\n"
          "                 (default: dunmaris.db in the current directory)\n"
          "  PRINT_COMMAND  the command Print pipes the schedule to (default: lp)\n"
          "  PRINT_FORMAT   what Print pipes: text (default) or pdf\n"
          "  FILING_ARCHIVE the folder of the archive of filings, where a copy of every\n"
          "                 state file written is kept (default: $HOME/filings)\n"
          "  TMPDIR         where the schedule's temporary file and the error log are\n"
          "                 made (default: /tmp)\n"
          "\n"
          "An unattended run exits with status 0 when the files are written, 1 when a\n"
          "file cannot be written, the archive of filings cannot be used or the\n"
          "database fails (the error log keeps the report), or, with --check, when\n"
          "the state file has errors, 2 for a command line it cannot run with, 3 when\n"
          "the state file is written but not recorded in the register of filings, or\n"
          "its copy not kept (standard error says which).\n"
          "\n"
          "The manual page bdsched(1) tells more.",
  };
}

}  // namespace

// The try block spans the whole body, so an exception from any of the ways to run ends in the one
// handler at the bottom. Each way returns its own exit status, and only the interactive one gets
// as far as the log and the connection made here.
int main(int argc, char** argv) try {
  Commands asked;
  std::optional<std::string>& check = asked.check;
  bdsched::Unattended job;
  // The table's actions write into `asked` and `job`, so both are declared before it and must live
  // as long as it is used.
  const rt::CommandLine cl = command_line(asked, job);
  // A value here means the program is done, even when that value is 0: the test is whether a
  // status came back, not what it is.
  if (std::optional<int> done = rt::read_command_line(cl, argc, argv)) return *done;
  if (asked.stand_alone()) {
    // --filings with --period passes. "--compare A B --period 03/2024" is refused with the
    // --compare message, "--filings --check F" with the --filings one, since the message depends
    // only on whether files to compare were given.
    if (check || job.asked() || (!asked.compare.empty() && (asked.filings || asked.period)))
      return rt::usage_error(cl, asked.compare.empty()
                                     ? "--filings stands alone, with --period at most"
                                     : "--compare OLD NEW stands alone");
    if (!asked.compare.empty()) return bdsched::compare_command(asked.compare[0], asked.compare[1]);
    // With nothing to compare and no --filings, only --period can have led here.
    if (!asked.filings) return rt::usage_error(cl, "--period goes with --filings");
    return bdsched::filings_command(asked.period);
  }
  // Beside a run's options --check is a modifier without a FILE; alone it is a command that needs
  // one. The two branches therefore refuse opposite cases.
  if (check && job.asked()) {
    if (!check->empty())
      return rt::usage_error(cl,
                             "--check FILE stands alone; after a run's options, --check "
                             "takes no file: it checks the state file the run writes");
    // Does not return: control goes on to job.run below, which must come after this setting.
    job.check_what_it_writes();
  } else if (check) {
    if (check->empty())
      return rt::usage_error(cl,
                             "--check needs a FILE, or a run's options to check what the "
                             "run writes");
    return bdsched::check_command(*check);
  }
  if (job.asked()) return job.run(cl);
  // The log first, so that it keeps a failure to connect.
  rt::status = rt::startlog(site::startlog_filename().clipped());
  // Takes no argument and goes by rt::status, so it has to follow the assignment before another
  // call can change the status.
  rt::error_check();
  rt::connect("dunmaris");
  bdsched::init_module();
  bdsched::screen_options();
  rt::defer_interrupt();
  bdsched::blender_report();
  // Reached only when the driver returns normally. An exception skips this line, and the log stays
  // behind with its report.
  site::removelog(site::startlog_filename());
  return 0;
} catch (...) {
  // The locals of main are already destroyed here. This call has to end the program itself,
  // because running off the end of this handler would make main return 0, which reads as success.
  rt::stop_on_exception();
}
