// Site routines about files and processes: the error log's name and its
// removal, private temporary files (unnamed where the folder allows it) and
// shell commands.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "error/errorlog.h"
#include "error/signals.h"
#include "file/temporary.h"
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

// A named file of get_mktemp's, where the folder cannot hold unnamed ones:
// "bds", this process's number in base 36, "-", then random characters up
// to the 20 of a name.
constexpr const char* kNamedPrefix = "bds";
constexpr size_t kNamedLength = 20;

std::string base36(long n) {
  std::string out;
  do {
    out.insert(out.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[n % 36]);
    n /= 36;
  } while (n > 0);
  return out;
}

// The process a file name of get_mktemp's belongs to, or 0 for another name.
long owner_of(std::string_view name) {
  if (name.substr(0, 3) != kNamedPrefix) return 0;
  name.remove_prefix(3);
  size_t dash = name.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash > 6 || dash + 1 == name.size()) return 0;
  long pid = 0;
  for (char c : name.substr(0, dash)) {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'z' ? c - 'a' + 10 : -1;
    if (d < 0) return 0;
    pid = pid * 36 + d;
  }
  for (char c : name.substr(dash + 1))
    if (!std::isalnum(static_cast<unsigned char>(c))) return 0;
  return pid;
}

// The files get_mktemp made that are still in use: an unnamed one by its
// descriptor, a named one with the clean-up that removes it when the
// program stops on an error and its slot among the files a signal removes.
struct Made {
  int fd = -1;  // an unnamed file's; -1 for a named one
  int cleanup = 0;
  int signal_slot = -1;
};
std::map<std::string, Made>& made() {
  static std::map<std::string, Made> m;
  return m;
}

void forget_made(std::map<std::string, Made>::iterator it) {
  if (it->second.fd >= 0)
    ::close(it->second.fd);  // the file goes with its last descriptor
  else
    ::unlink(it->first.c_str());
  rt::remove_cleanup(it->second.cleanup);
  rt::forget_at_signal(it->second.signal_slot);
  made().erase(it);
}

// Where a named file of get_mktemp's goes: the folder of mktemp_dir() when
// its name, with this process's number and three random characters at
// least, fits in 20 characters there, else /tmp.
std::string named_stem() {
  const std::string tail = std::string("/") + kNamedPrefix + base36(::getpid()) + "-";
  const std::string dir = mktemp_dir();
  return (dir.size() + tail.size() + 3 <= kNamedLength ? dir : "/tmp") + tail;
}

}  // namespace

rt::Char<20> get_mktemp() {
  const std::string dir = mktemp_dir();
  // Unnamed, it leaves nothing behind however the run ends; its name is
  // its descriptor's path, which opens it in this process, where every
  // reader of it is (a print command gets it as its standard input).
  if (int fd = rt::open_unnamed(dir, 0600); fd >= 0) {
    std::string name = rt::descriptor_path(fd);
    if (name.size() <= kNamedLength) {
      made()[name] = {fd, rt::add_cleanup([name] {
                        if (auto it = made().find(name); it != made().end()) forget_made(it);
                      })};
      return rt::Char<20>(name);
    }
    ::close(fd);
  }
  // Named: the files of runs that no longer run go first.
  const std::string stem = named_stem();
  rt::remove_stale(stem.substr(0, stem.rfind('/')), owner_of);
  const size_t random = stem.size() < kNamedLength ? kNamedLength - stem.size() : 0;
  int fd = -1;
  std::string name;
  for (int tries = 0; random >= 3 && tries < 100 && fd < 0; ++tries) {
    name = stem + rt::random_name_chars(random);
    // Mode 0600, O_EXCL: nobody else made it first.
    fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0)
    rt::fatal(rt::err::kFile, "Cannot create a temporary file in " +
                                  stem.substr(0, stem.rfind('/')) + ": " +
                                  std::strerror(random >= 3 ? errno : ENAMETOOLONG));
  ::close(fd);
  made()[name] = {-1, rt::add_cleanup([name] { ::unlink(name.c_str()); }),
                  rt::remove_at_signal(name)};
  return rt::Char<20>(name);
}

void drop_mktemp(const rt::Char<20>& name) {
  auto it = made().find(name.clipped());
  if (it == made().end()) return;  // not ours: left alone
  forget_made(it);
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
