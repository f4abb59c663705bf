// The start of a run of the pump maintenance: the command line, the
// database, the module state, the interrupt key, the screen options with the
// help file, and the main menu.
#include <filesystem>
#include <system_error>

#include "cmdline/command_line.h"
#include "dispmnt.h"
#include "screen/screen.h"
#include "sql/sql.h"

#ifndef DUNMARIS_DATA_FROM_BIN
#error "DUNMARIS_DATA_FROM_BIN is set by the build: the data folder seen from the programs' folder"
#endif

namespace dispmnt {

std::string help_file_near(const std::filesystem::path& program_dir) {
  // In the build tree the help file is copied beside the program; an
  // installed program finds it in the suite's data folder, named relative to
  // the program's folder so that a package unpacked under another root finds
  // its own copy. Both hold whatever directory the user starts from.
  std::error_code ec;
  for (const std::filesystem::path& p :
       {program_dir / "help.hlp", program_dir / DUNMARIS_DATA_FROM_BIN / "help.hlp"}) {
    if (std::filesystem::is_regular_file(p, ec)) return p.lexically_normal().string();
  }
  return "help.hlp";
}

std::string help_file_path() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("help.hlp") : help_file_near(exe.parent_path());
}

void prepare_run(const std::string& help_file) {
  init_module();
  rt::defer_interrupt();
  rt::ScreenOptions& o = rt::options();
  o.menu_line = 2;
  o.comment_line = 23;
  o.input_wrap = true;
  o.help_file = help_file;
  // A server that restarts or goes away ends no clerk's work: the menu says
  // so, and the clerk may try again or leave.
  rt::going_on_without_database(true);
  // A save that waits for another user's says so while it waits.
  rt::on_lock_wait([](bool waiting) {
    rt::message(waiting ? "Waiting for another user ..." : "");
    rt::refresh();
  });
}

namespace {

const rt::CommandLine& command_line() {
  static const rt::CommandLine cl{
      .program = "dispmnt",
      .about =
          "Maintains the retail-store fuel pumps (table rs_pump) of database dunmaris\n"
          "through the ring menu Codes: find by example, browse, add, change and\n"
          "delete. Runs on a terminal of at least 24 lines by 80 columns and takes no\n"
          "arguments of its own.",
      .more =
          "Settings:\n"
          "  DATABASE_URL  where database dunmaris is: an SQLite file path or sqlite: URI,\n"
          "                a postgresql:// URI or libpq's key=value form (default:\n"
          "                dunmaris.db in the current directory)\n"
          "\n"
          "The manual page dispmnt(1) tells more.",
  };
  return cl;
}

}  // namespace

int dispmnt_main(int argc, char** argv) {
  // Read before the database or the terminal is touched: --help and a
  // mistyped argument leave both alone.
  if (std::optional<int> done = rt::read_command_line(command_line(), argc, argv)) return *done;
  rt::connect("dunmaris");
  prepare_run(help_file_path());
  pump_maint();
  rt::end_screen();
  return 0;
}

}  // namespace dispmnt
