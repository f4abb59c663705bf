// Commands run with /bin/sh, their output read through a pipe.
#include "site/shell.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string_view>
#include <vector>

namespace site::detail {
namespace {

// In the child, between fork and exec: only async-signal-safe calls.
void close_all_but_standard() {
  if (::close_range(3, ~0U, 0) == 0) return;
  // Kernels before 5.9: every descriptor the process may hold.
  struct rlimit rl;
  long top = ::getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY
                 ? long(rl.rlim_cur)
                 : 65536;
  for (long fd = 3; fd < top; ++fd) ::close(int(fd));
}

// Ignored signals and the blocked mask survive exec, so both are reset here. Actions go first, so
// that a signal let through by the unblocking meets the default action and not an inherited
// handler.
void default_signals() {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  ::sigemptyset(&dfl.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig)
    if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &dfl, nullptr);
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace

ShellRun run_shell(const std::string& command, int input_fd, bool merge_stderr, size_t limit,
                   Environment env) {
  ShellRun r;
  // The child's environment is made here: between fork and exec nothing
  // may allocate.
  std::vector<char*> envp;
  for (char** e = environ; *e; ++e) {
    std::string_view entry = *e;
    // The "=" in each prefix makes the whole name match: a variable such as DATABASE_URL_OLD would
    // still be passed on.
    if (env == Environment::WithoutDatabase &&
        (entry.starts_with("DATABASE_URL=") || entry.starts_with("PGPASSWORD=")))
      continue;
    envp.push_back(*e);
  }
  envp.push_back(nullptr);
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) {
    r.error = errno;
    return r;
  }
  const char* text = command.c_str();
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
    // This must follow the dup2 calls, since it closes the pipe's original descriptors; the copies
    // on 0, 1 and 2 remain.
    close_all_but_standard();
    default_signals();
    char sh[] = "sh", c[] = "-c";
    char* argv[] = {sh, c, const_cast<char*>(text), nullptr};
    ::execve("/bin/sh", argv, envp.data());
    ::_exit(127);
  }
  // The parent closes its own write end before reading, or read would never report the end of the
  // output.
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
  pid_t got;
  // Waiting comes after the pipe is drained: a command blocked on a full pipe would never exit.
  while ((got = ::waitpid(pid, &st, 0)) < 0 && errno == EINTR) {
  }
  if (got != pid) {
    r.error = errno;
    return r;
  }
  r.waited = true;
  // A command killed by signal 9 gives 128 + 9 = 137; 127 can also mean that /bin/sh itself could
  // not be executed.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return r;
}

}  // namespace site::detail
