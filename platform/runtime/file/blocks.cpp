// Reading a file in blocks of 64 kB.
#include "file/blocks.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace rt {

// Passes a file's bytes to a callback through one buffer and one loop, which read_blocks() borrows
// by wrapping its take in a function that returns true.
bool read_blocks(const std::string& path, const std::function<void(std::string_view)>& take,
                 std::string& why) {
  return read_blocks_until(
      path,
      [&](std::string_view b) {
        take(b);
        return true;
      },
      why);
}

bool read_blocks_until(const std::string& path, const std::function<bool(std::string_view)>& take,
                       std::string& why) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = std::strerror(errno);
      ::close(fd);
      return false;
    }
    // An empty file ends here without a call to take; the view points into buf, which the next
    // read overwrites.
    if (n == 0 || !take(std::string_view(buf, size_t(n)))) break;
  }
  ::close(fd);
  return true;
}

}  // namespace rt
