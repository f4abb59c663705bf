// The standard error check, the process-wide outcome codes and the error log.
#include "error/status.h"

#include <fcntl.h>
#include <unistd.h>

#include <cassert>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>

#include "error/errorlog.h"
#include "value/calendar.h"

namespace rt {

Status status = 0;
Sqlca sqlca;
int int_flag = 0;

namespace {

bool g_trap = false;
int g_next_cleanup = 1;

std::map<int, std::function<void()>>& cleanups() {
  static std::map<int, std::function<void()>> m;
  return m;
}

struct Log {
  int fd = -1;
  std::string path;
  int errors = 0;
} g_log;

void write_entry(const std::string& text) {
  if (g_log.fd < 0) return;
  CalendarDate d = today();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%02d/%02d/%04d %s  ", d.month(), d.day(), d.year(),
                time_of_day().c_str());
  std::string line = stamp + text;
  if (line.empty() || line.back() != '\n') line += '\n';
  ssize_t n = ::write(g_log.fd, line.data(), line.size());
  (void)n;  // a log that cannot be written must not hide the error being reported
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

namespace {

[[noreturn]] void stop(Fault f) {
  status = f.code;
  if (g_trap) throw FaultException(f);
  if (g_log.fd >= 0) {
    write_entry(f.report());
    ++g_log.errors;
  }
  run_cleanups();
  std::fprintf(stderr, "%s\n", f.report().c_str());
  std::fflush(stderr);
  std::exit(1);
}

}  // namespace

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
  fatal(status, msg, loc);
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

namespace {

// Plain data, read by signal handlers: a slot's path is complete before the
// slot is marked used, and unmarked before it is reused.
char g_signal_paths[kSignalFiles][4096];
volatile std::sig_atomic_t g_signal_used[kSignalFiles];

void on_ending_signal(int sig) {
  remove_signal_files();
  std::signal(sig, SIG_DFL);
  std::raise(sig);  // delivered, with its default action, once the handler returns
}

}  // namespace

int remove_at_signal(const std::string& path) {
  if (path.size() >= sizeof g_signal_paths[0]) return -1;
  for (int i = 0; i < kSignalFiles; ++i) {
    if (g_signal_used[i]) continue;
    std::memcpy(g_signal_paths[i], path.c_str(), path.size() + 1);
    g_signal_used[i] = 1;
    return i;
  }
  return -1;
}

void forget_at_signal(int slot) {
  if (slot >= 0 && slot < kSignalFiles) g_signal_used[slot] = 0;
}

void remove_signal_files() noexcept {
  for (int i = 0; i < kSignalFiles; ++i)
    if (g_signal_used[i]) ::unlink(g_signal_paths[i]);
}

void end_on_signals_removing_files() {
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    struct sigaction sa {};
    sa.sa_handler = on_ending_signal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(sig, &sa, nullptr);
  }
}

FaultTrap::FaultTrap() : previous_(g_trap) {
  g_trap = true;
}
FaultTrap::~FaultTrap() {
  g_trap = previous_;
}

Status startlog(const std::string& path) {
  stoplog();
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return err::kFile;
  g_log.fd = fd;
  g_log.path = path;
  g_log.errors = 0;
  return 0;
}

bool log_started() {
  return g_log.fd >= 0;
}
std::string log_path() {
  return g_log.path;
}
void errorlog(const std::string& text) {
  write_entry(text);
}
int errors_logged() {
  return g_log.errors;
}

void stoplog() {
  if (g_log.fd >= 0) ::close(g_log.fd);
  g_log.fd = -1;
}

}  // namespace rt
