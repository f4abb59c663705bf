// The error log's file and its dated entries.
#include "error/errorlog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "clock/clock.h"

namespace rt {
namespace {

struct Log {
  int fd = -1;
  std::string path;
  int errors = 0;
} g_log;

void write_entry(const std::string& text) {
  if (g_log.fd < 0) return;
  std::tm tm = local_now();
  char stamp[80];
  std::snprintf(stamp, sizeof stamp, "%02d/%02d/%04d %02d:%02d:%02d  ", tm.tm_mon + 1, tm.tm_mday,
                tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  std::string line = stamp + text;
  if (line.empty() || line.back() != '\n') line += '\n';
  ssize_t n = ::write(g_log.fd, line.data(), line.size());
  (void)n;  // a log that cannot be written must not hide the error being reported
}

}  // namespace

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

void errorlog_report(const std::string& report) {
  if (g_log.fd < 0) return;
  write_entry(report);
  ++g_log.errors;
}

int errors_logged() {
  return g_log.errors;
}

void stoplog() {
  if (g_log.fd >= 0) ::close(g_log.fd);
  g_log.fd = -1;
}

}  // namespace rt
