// Unnamed temporary files (O_TMPFILE), their naming with linkat(), and the
// removal of the named temporaries that processes no longer running left.
#include "file/temporary.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

namespace rt {
namespace {

// Makes files that have no folder entry, names them on request, and sweeps a folder of named
// leftovers. The /proc path of a descriptor ties the first two together: opening checks that it
// can be reached, because naming goes through it later. The one shared state is this atomic
// switch, which makes opening fail before the system is asked.
std::atomic<bool> unnamed_allowed{true};

}  // namespace

int open_unnamed(const std::string& folder, mode_t mode) {
  if (!unnamed_allowed) {
    errno = EOPNOTSUPP;
    return -1;
  }
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  // Named later, and opened again, through /proc: without it the file
  // could never be kept.
  if (::access(descriptor_path(fd).c_str(), F_OK) != 0) {
    ::close(fd);
    // Set after close(), which may change errno itself.
    errno = EOPNOTSUPP;
    return -1;
  }
  return fd;
}

std::string descriptor_path(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

bool names_unnamed_file(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 0;
}

bool link_unnamed(int fd, const std::string& path) {
  // The /proc entry is a symbolic link: without the follow flag, the link and not the open file
  // would be given the name.
  return ::linkat(AT_FDCWD, descriptor_path(fd).c_str(), AT_FDCWD, path.c_str(),
                  AT_SYMLINK_FOLLOW) == 0;
}

bool process_gone(long pid) {
  if (pid <= 0) return false;
  // Signal 0 only checks and sends nothing. A running process of another user gives EPERM, so
  // failure alone does not mean it is gone.
  return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

void remove_stale(const std::string& folder, const std::function<long(std::string_view)>& owner) {
  const std::string dir = folder.empty() ? "." : folder;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  const int dfd = ::dirfd(d);
  while (const dirent* e = ::readdir(d)) {
    long pid = owner(e->d_name);
    if (pid <= 0 || pid == long(::getpid())) continue;
    struct stat st;
    // Links are not followed, so a symbolic link does not count as a regular file and stays.
    if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid())
      continue;
    if (process_gone(pid)) (void)::unlinkat(dfd, e->d_name, 0);
  }
  ::closedir(d);
}

std::string random_name_chars(size_t n) {
  static constexpr char kChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::string out(n, '0');
  unsigned char bytes[64];
  for (size_t i = 0; i < n; i += sizeof bytes) {
    size_t want = std::min(sizeof bytes, n - i);
    ssize_t got = ::getrandom(bytes, want, 0);
    for (size_t k = 0; k < want; ++k) {
      unsigned v = got == ssize_t(want) ? bytes[k] : unsigned(std::rand());
      // The size less the closing null is 62: byte 200 gives 200 % 62 = 14, the letter E.
      out[i + k] = kChars[v % (sizeof kChars - 1)];
    }
  }
  return out;
}

void allow_unnamed_files(bool allowed) {
  unnamed_allowed = allowed;
}

}  // namespace rt
