// A simulated clerk of the load test, run in a process of its own.
#pragma once

#include <chrono>
#include <string>

#include "load.h"

namespace load {

// The one product of the shared station, as its tank, stock and pumps hold it.
inline constexpr int kProduct = 121;
inline constexpr const char* kProductCode = "UNL87";

struct ClerkPlan {
  int id = 0;
  int pumps = 4;  // the shared pumps are numbers 1 to `pumps` of the station
  long long seed = 1;
  int think_ms = 0;  // the longest pause before an operation
  std::chrono::steady_clock::time_point start, deadline;
  std::string ledger;  // the file the clerk's ledger goes to
};

// Connects to "dunmaris" where DATABASE_URL points and runs the pump
// maintenance until the deadline, then leaves its menu. Gives the process's
// exit status: 0, or 3 when the program ended by the standard error check
// (the ledger then says so), 2 or 4 when the clerk could not go on.
int run_clerk(const ClerkPlan& plan);

}  // namespace load
