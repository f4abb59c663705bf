// The error log's file and its dated entries.
//
// An entry written from a signal handler goes through the same stamp and
// the same descriptor, with nothing that takes a lock or allocates: the
// descriptor and the local time's offset from UTC are plain flags the
// handler reads, and the stamp is put together digit by digit.
#include "error/errorlog.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>

#include "clock/clock.h"

namespace rt {
namespace {

volatile std::sig_atomic_t g_fd = -1;
// The local time's offset from UTC in seconds, as the last entry found it:
// the stamp of an entry written from a signal handler.
std::atomic<long> g_utc_offset{0};
static_assert(std::atomic<long>::is_always_lock_free);

std::string g_path;
int g_errors = 0;

struct Civil {
  int year, month, day, hour, minute, second;
};

// "mm/dd/yyyy hh:mm:ss  " into `out` (at least kStampLength characters).
constexpr size_t kStampLength = 21;
void put_stamp(char* out, const Civil& t) {
  auto two = [&](int v) {
    *out++ = char('0' + v / 10 % 10);
    *out++ = char('0' + v % 10);
  };
  two(t.month);
  *out++ = '/';
  two(t.day);
  *out++ = '/';
  two(t.year / 100);
  two(t.year);
  *out++ = ' ';
  two(t.hour);
  *out++ = ':';
  two(t.minute);
  *out++ = ':';
  two(t.second);
  *out++ = ' ';
  *out++ = ' ';
}

void write_all(const char* data, size_t size) {
  int fd = g_fd;
  if (fd < 0) return;
  ssize_t n = ::write(fd, data, size);
  (void)n;  // a log that cannot be written must not hide the error being reported
}

void write_entry(const std::string& text) {
  if (g_fd < 0) return;
  std::tm tm = local_now();
  g_utc_offset = tm.tm_gmtoff;
  std::string line(kStampLength, ' ');
  put_stamp(line.data(),
            {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec});
  line += text;
  if (line.back() != '\n') line += '\n';
  write_all(line.data(), line.size());
}

}  // namespace

Status startlog(const std::string& path) {
  stoplog();
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return err::kFile;
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  g_utc_offset = tm.tm_gmtoff;
  g_path = path;
  g_errors = 0;
  g_fd = fd;
  return 0;
}

bool log_started() {
  return g_fd >= 0;
}

std::string log_path() {
  return g_path;
}

void errorlog(const std::string& text) {
  write_entry(text);
}

void errorlog_report(const std::string& report) {
  if (g_fd < 0) return;
  write_entry(report);
  ++g_errors;
}

void errorlog_signal(int sig) noexcept {
  if (g_fd < 0) return;
  namespace ch = std::chrono;
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  long local = long(now.tv_sec) + g_utc_offset.load();
  long days = local / 86400 - (local % 86400 < 0 ? 1 : 0);
  long of_day = local - days * 86400;
  ch::year_month_day ymd{ch::sys_days{ch::days{days}}};
  char line[96];
  put_stamp(line, {int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day())),
                   int(of_day / 3600), int(of_day / 60 % 60), int(of_day % 60)});
  size_t n = kStampLength;
  auto put = [&](const char* s) {
    size_t len = std::strlen(s);
    std::memcpy(line + n, s, len);
    n += len;
  };
  put("Stopped by signal ");
  switch (sig) {
    case SIGTERM:
      put("TERM");
      break;
    case SIGINT:
      put("INT");
      break;
    case SIGHUP:
      put("HUP");
      break;
    default: {
      char digits[12];
      int d = 0;
      for (unsigned v = unsigned(sig); d == 0 || v > 0; v /= 10) digits[d++] = char('0' + v % 10);
      while (d > 0) line[n++] = digits[--d];
    }
  }
  line[n++] = '\n';
  write_all(line, n);
}

int errors_logged() {
  return g_errors;
}

void stoplog() {
  int fd = g_fd;
  g_fd = -1;  // before the close: a handler never writes to a descriptor that is gone
  if (fd >= 0) ::close(fd);
}

}  // namespace rt
