// gen_month: the SQL of a generated month on standard output, in one
// transaction, for the database shell of either engine to load into the
// tables dbinit made.
//
//   gen_month --deliveries 50000 --seed 7 | sqlite3 month.db
//   gen_month --deliveries 50000 --seed 7 | psql -q -v ON_ERROR_STOP=1 dunmaris
//
// --awkward makes a month with more of the awkward cases (as the differential
// test of bdsched uses); --period prints the period and the product codes
// that select it ("11/01/2026 11/30/2026 B05 B20 D05 D20") instead.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "month.h"

namespace {

int usage() {
  std::fputs("usage: gen_month [--deliveries N] [--seed S] [--awkward] [--period]\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bench::MonthOptions o;
  bool period = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    auto number = [&](long& into) {
      if (i + 1 >= argc) return false;
      char* end = nullptr;
      into = std::strtol(argv[++i], &end, 10);
      return end && *end == '\0' && into >= 0;
    };
    long n = 0;
    if (a == "--deliveries" && number(n)) {
      o.deliveries = n;
    } else if (a == "--seed" && number(n)) {
      o.seed = std::uint64_t(n);
    } else if (a == "--awkward") {
      o.awkward = true;
    } else if (a == "--period") {
      period = true;
    } else {
      return usage();
    }
  }
  if (period) {
    bench::MonthPeriod p = bench::period_of(o);
    std::printf("%s %s %s %s %s %s\n", p.begdate.c_str(), p.enddate.c_str(), p.prod1.c_str(),
                p.prod2.c_str(), p.prod3.c_str(), p.prod4.c_str());
    return 0;
  }
  std::fputs("BEGIN;\n", stdout);
  bench::write_month(
      o, [](const std::string& piece) { std::fwrite(piece.data(), 1, piece.size(), stdout); });
  std::fputs("COMMIT;\n", stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
