// bdsched_run: one report run of bdsched, timed, on the database that
// DATABASE_URL names. The parameters are typed on a virtual terminal as a
// clerk types them; the run is timed from the call of the driver to the
// hand-over of the printed schedule (where the clerk would see the Output
// menu), and the printed schedule is kept instead of shown.
//
//   bdsched_run STATE_FILE PRINTED_FILE BEGDATE ENDDATE PROD1 PROD2 PROD3 PROD4
//
// Prints one line: "seconds=S rows=N peak_rss_kb=K report_seconds=S
// report_peak_rss_kb=K". The first two figures run to the hand-over, the
// check of the state file included; the report_ figures stop where both
// reports are finished and the check begins. The peak resident set is the
// process's own.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bdsched/bdsched.h"
#include "bdsched/state_file_check.h"
#include "screen/keys.h"
#include "screen/screen.h"
#include "screen/virtual_terminal.h"
#include "sql/sql.h"

namespace {

using Clock = std::chrono::steady_clock;
Clock::time_point reports_done;
long reports_peak_kb = 0;

long peak_rss_kb() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

// The link wraps the program's call of the check (see CMakeLists.txt), so
// that the reports' end can be timed apart from it.
#define CHECK_OF_RUN                                                            \
  "_ZN7bdsched23check_state_file_of_runERKNSt7__cxx1112basic_stringIcSt11char_" \
  "traitsIcESaIcEEERKNS_14ScheduleTotalsE"
void real_check_of_run(const std::string& path,
                       const bdsched::ScheduleTotals& totals) __asm__("__real_" CHECK_OF_RUN);
void wrapped_check_of_run(const std::string& path,
                          const bdsched::ScheduleTotals& totals) __asm__("__wrap_" CHECK_OF_RUN);
void wrapped_check_of_run(const std::string& path, const bdsched::ScheduleTotals& totals) {
  reports_done = Clock::now();
  reports_peak_kb = peak_rss_kb();
  real_check_of_run(path, totals);
}

int main(int argc, char** argv) {
  if (argc != 9) {
    std::fputs(
        "usage: bdsched_run STATE_FILE PRINTED_FILE BEGDATE ENDDATE PROD1 PROD2 PROD3 PROD4\n",
        stderr);
    return 2;
  }
  const std::string state = argv[1], printed = argv[2];
  if (state.size() > 31) {
    std::fputs("bdsched_run: the parameter screen takes a path of 31 characters at most\n", stderr);
    return 2;
  }
  rt::connect("dunmaris");
  bdsched::init_module();
  bdsched::screen_options();
  rt::VirtualTerminal vt;
  rt::ScreenSession session(vt);
  rt::defer_interrupt();

  // path, the two dates (ten characters move on by themselves), the codes.
  vt.type(state);
  vt.press(rt::key::Return);
  for (int i = 3; i <= 4; ++i) {
    vt.type(argv[i]);
    if (std::string(argv[i]).size() != 10) vt.press(rt::key::Return);
  }
  for (int i = 5; i <= 7; ++i) {
    vt.type(argv[i]);
    vt.press(rt::key::Return);
  }
  vt.type(argv[8]);
  vt.press(rt::key::Accept);

  Clock::time_point start, handed;
  long rows = -1;
  bdsched::hand_over_report = [&](const rt::Char<20>& file, const rt::Integer& n,
                                  const std::string&) {
    handed = Clock::now();
    rows = n.is_null() ? -1 : long(n.get());
    std::filesystem::copy_file(file.clipped(), printed,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(file.clipped());
  };
  start = Clock::now();
  bdsched::blender_report();
  if (rows < 0) {
    std::fputs("bdsched_run: the run ended without handing over the printed schedule\n", stderr);
    return 1;
  }
  auto seconds = [&](Clock::time_point end) {
    return std::chrono::duration<double>(end - start).count();
  };
  std::printf("seconds=%.4f rows=%ld peak_rss_kb=%ld report_seconds=%.4f report_peak_rss_kb=%ld\n",
              seconds(handed), rows, peak_rss_kb(), seconds(reports_done), reports_peak_kb);
  return 0;
}
