// The standard error check, the faults' report and the clean-ups it runs.
#include "error/check.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>

#include "error/errorlog.h"

namespace rt {

namespace {

bool g_trap = false;
bool g_go_on_without_database = false;
int g_next_cleanup = 1;

std::map<int, std::function<void()>>& cleanups() {
  static std::map<int, std::function<void()>> m;
  return m;
}

[[noreturn]] void stop(Fault f) {
  status = f.code;
  if (g_trap) throw FaultException(f);
  errorlog_report(f.report());
  run_cleanups();
  std::fprintf(stderr, "%s\n", f.report().c_str());
  std::fflush(stderr);
  std::exit(1);
}

}  // namespace

std::string module_of(const std::source_location& loc) {
  return std::filesystem::path(loc.file_name()).stem().string();
}

std::string Fault::report() const {
  std::string where =
      module.empty() ? "in " + place : "in module " + module + " at line " + std::to_string(line);
  std::string s = "Program stopped " + where + ": status " + std::to_string(code) + ".";
  if (!message.empty()) s += " " + message;
  return s;
}

void fatal(Status code, std::string message, std::source_location loc) {
  stop(Fault{code, std::move(message), module_of(loc), int(loc.line())});
}

void fatal_in_assignment(Status code, std::string message) {
  stop(Fault{code, std::move(message), "", 0, "an assignment"});
}

void fatal_in_expression(Status code, std::string message) {
  stop(Fault{code, std::move(message), "", 0, "an arithmetic expression"});
}

void stop_on_exception(std::source_location loc) {
  assert(std::current_exception() && "stop_on_exception() outside a catch block");
  std::string what;
  try {
    throw;
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
    what = "an exception of unknown type";
  }
  fatal(err::kUnexpected, "Unexpected error: " + what, loc);
}

void error_check(std::source_location loc) {
  if (status >= 0) return;
  std::string msg = sqlca.sqlcode == status ? sqlca.sqlerrm : std::string();
  if (g_go_on_without_database && database_unreachable(status)) throw DatabaseUnreachable(msg);
  fatal(status, msg, loc);
}

bool database_unreachable(Status s) {
  return s == err::kConnect || s == err::kConnectionLost || s == err::kCommitUnknown;
}

void going_on_without_database(bool on) {
  g_go_on_without_database = on;
}

int add_cleanup(std::function<void()> fn) {
  int id = g_next_cleanup++;
  cleanups()[id] = std::move(fn);
  return id;
}

void remove_cleanup(int id) {
  cleanups().erase(id);
}

void run_cleanups() {
  // Newest first, as they were set up; each runs once.
  auto m = std::move(cleanups());
  cleanups().clear();
  for (auto it = m.rbegin(); it != m.rend(); ++it) it->second();
}

FaultTrap::FaultTrap() : previous_(g_trap) {
  g_trap = true;
}
FaultTrap::~FaultTrap() {
  g_trap = previous_;
}

}  // namespace rt
