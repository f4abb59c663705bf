// Commands run with /bin/sh, their output read through a pipe.
#include "site/shell.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace site::detail {

ShellRun run_shell(const std::string& command, int input_fd, bool merge_stderr, size_t limit) {
  ShellRun r;
  int out[2];
  if (::pipe(out) != 0) {
    r.error = errno;
    return r;
  }
  pid_t pid = ::fork();
  if (pid < 0) {
    r.error = errno;
    ::close(out[0]);
    ::close(out[1]);
    return r;
  }
  if (pid == 0) {
    int in = input_fd >= 0 ? input_fd : ::open("/dev/null", O_RDONLY);
    if (in >= 0) ::dup2(in, 0);
    ::dup2(out[1], 1);
    if (merge_stderr) ::dup2(out[1], 2);
    ::close(out[0]);
    ::close(out[1]);
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  r.started = true;
  ::close(out[1]);
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (r.output.size() < limit) r.output.append(buf, size_t(n));
  }
  ::close(out[0]);
  int st = 0;
  while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return r;
}

}  // namespace site::detail
