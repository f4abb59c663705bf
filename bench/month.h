// Generated months of fuel movements for the blender schedule: a distributor
// with its company row, zip codes, terminals, 393 vendors (suppliers and
// carriers), customers, profit centers and the blend products with their
// bills of material, then a month of deliveries with their movements,
// ladings, balance lines and delivery lines. Seeded: the same options give
// the same rows, byte for byte, on every machine.
//
// The benchmark fills large months with it (bench/run); the differential
// test of bdsched fills small ones with more of the awkward cases: tax
// classes that are NULL or match no code, carriers and customers that are
// not on file, deliveries that fail the blend check, rows that DISTINCT
// folds, NULL and negative gallons, gallons too wide for the masks, and
// ladings and deliveries on both sides of the period's ends.
//
// The text is SQL that the suite's two engines both read: multi-row INSERTs,
// dates as 'yyyy-mm-dd', into the tables dbinit makes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace bench {

struct MonthOptions {
  long deliveries = 1000;
  std::uint64_t seed = 1;
  // More of the awkward cases, for tests: every kind turns up in a month of
  // a few hundred deliveries.
  bool awkward = false;
  // The month: November 2026; a few deliveries fall just outside it.
  int year = 2026;
  int month = 11;
};

// The period and the four product codes that select the month's blends.
struct MonthPeriod {
  std::string begdate, enddate;  // mm/dd/yyyy, as typed on the parameter screen
  std::string prod1 = "B05", prod2 = "B20", prod3 = "D05", prod4 = "D20";
};
MonthPeriod period_of(const MonthOptions& o);

// The rows, as SQL statements separated by ";" and line feeds, handed out a
// piece at a time (each piece ends with a whole statement), so that a large
// month never needs to be held in memory.
void write_month(const MonthOptions& o, const std::function<void(const std::string&)>& out);

// The whole text at once, for small months.
std::string month_sql(const MonthOptions& o);

}  // namespace bench
