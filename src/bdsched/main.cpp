// Program entry of bdsched, the Michigan blender schedule: connects to the
// database, starts the error log, sets the screen options, defers the
// interrupt key and runs the driver. The command line carries nothing of
// the program's own.
#include "bdsched/bdsched.h"
#include "error/errorlog.h"
#include "screen/screen.h"
#include "site/site.h"
#include "sql/sql.h"

int main() {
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
