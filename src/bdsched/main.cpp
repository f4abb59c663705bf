// Program entry of bdsched, the Michigan blender schedule: reads the command
// line (--help and --version; any other argument is refused), connects to
// the database, starts the error log, sets the screen options, defers the
// interrupt key and runs the driver.
#include <optional>

#include "bdsched/bdsched.h"
#include "cmdline/command_line.h"
#include "error/errorlog.h"
#include "screen/screen.h"
#include "site/site.h"
#include "sql/sql.h"

namespace {

// The program's options, one entry each; without arguments the program is
// the interactive one.
rt::CommandLine command_line() {
  return {
      .program = "bdsched",
      .about =
          "Produces the Michigan Blender Schedule of Sales and Purchases for biodiesel\n"
          "blends from database dunmaris: the printed landscape schedule, offered\n"
          "through the Output menu, and the state's ASCII file. Without arguments it\n"
          "asks for the period, the four blend product codes and the state file's path\n"
          "on a terminal of at least 24 lines by 80 columns.",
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
  if (std::optional<int> done = rt::read_command_line(command_line(), argc, argv)) return *done;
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
