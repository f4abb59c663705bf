// Site routines about files and processes: the error log's name and its
// removal, private temporary files and shell commands.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "error/errorlog.h"
#include "error/signals.h"
#include "site/shell.h"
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

namespace {

// The directory of get_mktemp's files: TMPDIR when its names fit in 20
// characters there, else /tmp.
std::string mktemp_dir() {
  std::string dir = temp_dir();
  return dir.size() + std::string("/bdsXXXXXX").size() > 20 ? "/tmp" : dir;
}

// The files get_mktemp made that are still there, each with the clean-up
// that removes it when the program stops on an error and its slot among
// the files a signal removes.
struct Made {
  int cleanup;
  int signal_slot;
};
std::map<std::string, Made>& made() {
  static std::map<std::string, Made> m;
  return m;
}

}  // namespace

bool mktemp_ignores_tmpdir() {
  return mktemp_dir() != temp_dir();
}

rt::Char<20> get_mktemp() {
  std::string dir = mktemp_dir();
  std::string pattern = dir + "/bdsXXXXXX";
  int fd = mkstemp(pattern.data());  // mode 0600, O_EXCL: nobody else made it first
  if (fd < 0)
    rt::fatal(rt::err::kFile,
              "Cannot create a temporary file in " + dir + ": " + std::strerror(errno));
  ::close(fd);
  made()[pattern] = {rt::add_cleanup([pattern] { ::unlink(pattern.c_str()); }),
                     rt::remove_at_signal(pattern)};
  return rt::Char<20>(pattern);
}

void drop_mktemp(const rt::Char<20>& name) {
  std::string path = name.clipped();
  auto it = made().find(path);
  if (it == made().end()) return;  // not ours: left alone
  ::unlink(path.c_str());
  rt::remove_cleanup(it->second.cleanup);
  rt::forget_at_signal(it->second.signal_slot);
  made().erase(it);
}

rt::Char<512> rx_shell(const rt::Char<100>& command) {
  detail::ShellRun r = detail::run_shell(command.clipped(), -1, false);
  if (!r.started)
    rt::fatal(rt::err::kFile, std::string("Cannot run a command: ") + std::strerror(r.error));
  if (!r.waited)
    rt::fatal(rt::err::kFile, "Cannot learn how the command \"" + command.clipped() +
                                  "\" ended: " + std::strerror(r.error));
  if (!r.output.empty() && r.output.back() == '\n') r.output.pop_back();
  return rt::Char<512>(r.output);
}

}  // namespace site
