// The blender schedule's side of the load test: a month of generated
// deliveries, and runs of the schedule's own driver over it.
#pragma once

#include <string>

namespace load {

// The month the deliveries fall in, as the parameter screen takes it.
inline constexpr const char* kMonthBegin = "12/01/2026";
inline constexpr const char* kMonthEnd = "12/31/2026";

// Inserts for `count` deliveries of December 2026 (seeded, so the same
// seed gives the same month) over the demo data's customers, carriers,
// terminals and products: blends made on the truck from diesel and B100,
// blends bought made at the terminal, plain diesel, and blends into the
// company's own stores.
std::string month_of_deliveries(int count, unsigned long long seed);

// Runs the schedule's driver once on a virtual terminal, its parameters
// typed as a clerk types them (the state file `state_path`, the month and
// the four blend codes), with "today" fixed so that two runs over the same
// rows write the same bytes. Gives the rows sent to both reports and the
// seconds the run took. A fault of the program throws rt::FaultException.
struct ReportRun {
  long rows = -1;
  double seconds = 0;
};
ReportRun run_report(const std::string& state_path);

}  // namespace load
