// Site routines about files and processes: the error log's name and its
// removal, private temporary files and shell commands.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "error/errorlog.h"
#include "site/site.h"

namespace site {
namespace {

std::string temp_dir() {
  const char* t = std::getenv("TMPDIR");
  return (t && *t) ? t : "/tmp";
}

std::string program_name() {
  const char* n = program_invocation_short_name;
  return (n && *n) ? n : "dunmaris";
}

}  // namespace

rt::Char<80> startlog_filename() {
  static std::string name;
  if (name.empty()) {
    std::string pattern = temp_dir() + "/" + program_name() + "-XXXXXX.log";
    if (pattern.size() > 80) pattern = "/tmp/" + program_name() + "-XXXXXX.log";
    int fd = mkstemps(pattern.data(), 4);
    if (fd < 0)
      rt::fatal(rt::err::kFile,
                "Cannot create the error log " + pattern + ": " + std::strerror(errno));
    ::close(fd);
    name = pattern;
  }
  return rt::Char<80>(name);
}

void removelog(const rt::Char<80>& name) {
  std::string path = name.clipped();
  if (path.empty()) return;
  // A log that received any entry is kept for whoever looks into the run.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || st.st_size > 0) return;
  if (rt::log_started() && rt::log_path() == path) rt::stoplog();
  ::unlink(path.c_str());
}

rt::Char<20> get_mktemp() {
  std::string dir = temp_dir();
  std::string pattern = dir + "/bdsXXXXXX";
  if (pattern.size() > 20) pattern = "/tmp/bdsXXXXXX";
  int fd = mkstemp(pattern.data());  // mode 0600, O_EXCL: nobody else made it first
  if (fd < 0)
    rt::fatal(rt::err::kFile,
              "Cannot create a temporary file in " + dir + ": " + std::strerror(errno));
  ::close(fd);
  return rt::Char<20>(pattern);
}

rt::Char<512> rx_shell(const rt::Char<100>& command) {
  std::string cmd = command.clipped();
  int out[2];
  if (::pipe(out) != 0)
    rt::fatal(rt::err::kFile, std::string("Cannot run a command: ") + std::strerror(errno));
  pid_t pid = ::fork();
  if (pid < 0)
    rt::fatal(rt::err::kFile, std::string("Cannot run a command: ") + std::strerror(errno));
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::close(out[1]);
    int devnull = ::open("/dev/null", O_RDONLY);
    if (devnull >= 0) ::dup2(devnull, 0);
    ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  std::string text;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, size_t(n));
  }
  ::close(out[0]);
  int st = 0;
  while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return rt::Char<512>(text);
}

}  // namespace site
