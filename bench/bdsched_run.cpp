// bdsched_run: one run of bdsched at the terminal, as a clerk makes it, on
// the database that DATABASE_URL names, for the benchmark's paths through
// the Output menu. The parameters are typed on a virtual terminal, the run
// goes to the Output menu, the menu does what PATH says, and Exit ends the
// program.
//
//   bdsched_run PATH STATE_FILE BEGDATE ENDDATE PROD1 PROD2 PROD3 PROD4
//
// PATH is one of:
//   run            Exit at once (the run and its check)
//   view           View, from the first line to the last (End), then leave
//   print          Print (PRINT_COMMAND and PRINT_FORMAT as set)
//   save:FILE      Save the schedule as FILE (a PDF when it ends in .pdf);
//                  an existing FILE is removed first
//
// Prints one line: "seconds=S rows=N peak_rss_kb=K", the time from the
// call of the driver to its end and the process's peak resident set.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bdsched/bdsched.h"
#include "bdsched/filing_register.h"
#include "screen/keys.h"
#include "screen/screen.h"
#include "screen/virtual_terminal.h"
#include "sql/sql.h"

namespace {

long peak_rss_kb() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 9) {
    std::fputs(
        "usage: bdsched_run run|view|print|save:FILE STATE_FILE BEGDATE ENDDATE PROD1 PROD2 "
        "PROD3 PROD4\n",
        stderr);
    return 2;
  }
  const std::string path = argv[1], state = argv[2];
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
  // A month filed before (by the run before this one) is asked about: a new
  // original return, the same bytes.
  rt::Date enddate;
  if (enddate.assign_text(argv[4]) == 0 && bdsched::last_written_filing(enddate)) vt.type("n");

  // The Output menu: its options are chosen by their first letters.
  if (path == "view") {
    vt.type("v");
    vt.press(rt::key::End);
    vt.press(rt::key::Accept);
  } else if (path == "print") {
    vt.type("p");
  } else if (path.rfind("save:", 0) == 0) {
    const std::string file = path.substr(5);
    std::filesystem::remove(file);
    vt.type("s");
    vt.type(file);
    vt.press(rt::key::Return);
  } else if (path != "run") {
    std::fprintf(stderr, "bdsched_run: no path %s: run, view, print or save:FILE\n", path.c_str());
    return 2;
  }
  vt.type("e");

  long rows = -1;
  const bdsched::HandOver menu = bdsched::hand_over_report;
  bdsched::hand_over_report = [&](const rt::Char<20>& file, const rt::Integer& n,
                                  const std::string& text) {
    rows = n.is_null() ? -1 : long(n.get());
    menu(file, n, text);
  };
  const auto start = std::chrono::steady_clock::now();
  bdsched::blender_report();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (rows < 0 || vt.keys_left() != 0) {
    std::fputs("bdsched_run: the run did not go through the Output menu as asked\n", stderr);
    return 1;
  }
  std::printf("seconds=%.4f rows=%ld peak_rss_kb=%ld\n", seconds, rows, peak_rss_kb());
  return 0;
}
