// Program entry of bdsched, the Michigan blender schedule: reads the command
// line (--check FILE, --help and --version; any other argument is refused),
// connects to the database, starts the error log, sets the screen options,
// defers the interrupt key and runs the driver.
#include <optional>
#include <string>

#include "bdsched/bdsched.h"
#include "bdsched/state_file_check.h"
#include "cmdline/command_line.h"
#include "error/errorlog.h"
#include "screen/screen.h"
#include "site/site.h"
#include "sql/sql.h"

namespace {

// The program's options, one entry each; without arguments the program is
// the interactive one. What the options take goes into `check`.
rt::CommandLine command_line(std::optional<std::string>& check) {
  return {
      .program = "bdsched",
      .usage = {"", "--check FILE"},
      .about =
          "Produces the Michigan Blender Schedule of Sales and Purchases for biodiesel\n"
          "blends from database dunmaris: the printed landscape schedule, offered\n"
          "through the Output menu, and the state's ASCII file. Without arguments it\n"
          "asks for the period, the four blend product codes and the state file's path\n"
          "on a terminal of at least 24 lines by 80 columns.",
      .options = {{.name = "--check",
                   .value_name = "FILE",
                   .help = "check a state file written earlier, without the database, and\n"
                           "print the check's report; exit status 1 when the file has\n"
                           "errors (exceptions alone do not fail), 2 when it cannot be read",
                   .take =
                       [&](std::string_view file) {
                         check = std::string(file);
                         return std::string();
                       }}},
      .more =
          "Settings:\n"
          "  DATABASE_URL   where database dunmaris is: an SQLite file path or sqlite:\n"
          "                 URI, or a postgresql:// URI (default: dunmaris.db in the\n"
          "                 current directory)\n"
          "  PRINT_COMMAND  the command Print pipes the schedule to (default: lp)\n"
          "  TMPDIR         where the schedule's temporary file and the error log are\n"
          "                 made (default: /tmp)\n"
          "\n"
          "The manual page bdsched(1) tells more.",
  };
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::string> check;
  if (std::optional<int> done = rt::read_command_line(command_line(check), argc, argv))
    return *done;
  if (check) return bdsched::check_command(*check);
  rt::connect("dunmaris");
  bdsched::init_module();
  rt::status = rt::startlog(site::startlog_filename().clipped());
  rt::error_check();
  bdsched::screen_options();
  rt::defer_interrupt();
  bdsched::blender_report();
  site::removelog(site::startlog_filename());
  return 0;
}
