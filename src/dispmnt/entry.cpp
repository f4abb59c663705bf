// The start of a run of the pump maintenance: the database, the module
// state, the interrupt key, the screen options with the help file, and the
// main menu.
#include <filesystem>
#include <system_error>

#include "dispmnt.h"
#include "screen/screen.h"
#include "sql/sql.h"

namespace dispmnt {

std::string help_file_path() {
  // The help file is installed beside the program, so the program finds it
  // whatever directory the user starts it from.
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    std::filesystem::path beside = exe.parent_path() / "help.hlp";
    if (std::filesystem::is_regular_file(beside, ec)) return beside.string();
  }
  return "help.hlp";
}

void prepare_run(const std::string& help_file) {
  init_module();
  rt::defer_interrupt();
  rt::ScreenOptions& o = rt::options();
  o.menu_line = 2;
  o.comment_line = 23;
  o.input_wrap = true;
  o.help_file = help_file;
}

int dispmnt_main(int argc, char** argv) {
  // The program takes no arguments of its own.
  (void)argc;
  (void)argv;
  rt::connect("dunmaris");
  prepare_run(help_file_path());
  pump_maint();
  rt::end_screen();
  return 0;
}

}  // namespace dispmnt
