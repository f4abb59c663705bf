// first_row: a Find with no criteria in dispmnt, timed, on the database that
// DATABASE_URL names. The main screen is put up as pump_maint puts it up, on a
// virtual terminal; the Find is accepted at once, as a clerk who wants every
// pump accepts it; the time runs from the Find to its first pump shown with
// its descriptions. Then the clerk browses: MOVES times Next, as many times
// Previous, each timed on its own.
//
//   first_row [MOVES]     (MOVES: 200 when not given)
//
// Prints one line: "first_row=S next=S previous=S moves=N peak_rss_kb=K",
// the moves as the mean time of one. The peak resident set is the process's
// own after the moves.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dispmnt.h"
#include "screen/keys.h"
#include "screen/screen.h"
#include "screen/virtual_terminal.h"
#include "site/site.h"
#include "sql/sql.h"

int main(int argc, char** argv) {
  int moves = argc > 1 ? std::atoi(argv[1]) : 200;
  if (argc > 2 || moves < 0) {
    std::fputs("usage: first_row [MOVES]\n", stderr);
    return 2;
  }
  rt::connect("dunmaris");
  rt::VirtualTerminal vt;
  rt::ScreenSession session(vt);
  dispmnt::prepare_run(dispmnt::help_file_path());
  dispmnt::register_forms();
  rt::open_form("f1", "dispmnt");
  rt::display_form("f1");
  site::banner("Pump Maintenance", 80);
  rt::refresh();

  using Clock = std::chrono::steady_clock;
  vt.press(rt::key::Escape);
  Clock::time_point start = Clock::now();
  dispmnt::find();
  rt::refresh();
  double first = std::chrono::duration<double>(Clock::now() - start).count();
  if (dispmnt::mv_queried != 1) {
    std::fputs("first_row: the Find found no pump\n", stderr);
    return 1;
  }
  auto browse = [&](int dir) {
    Clock::time_point at = Clock::now();
    int done = 0;
    while (done < moves && dispmnt::fetch_data(dir)) {
      rt::refresh();
      ++done;
    }
    if (done < moves) {
      std::fprintf(stderr, "first_row: only %d rows to browse, %d asked for\n", done, moves);
      std::exit(1);
    }
    return moves ? std::chrono::duration<double>(Clock::now() - at).count() / moves : 0.0;
  };
  double next = browse(1);
  double previous = browse(-1);
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("first_row=%.6f next=%.6f previous=%.6f moves=%d peak_rss_kb=%ld\n", first, next,
              previous, moves, usage.ru_maxrss);
  return 0;
}
