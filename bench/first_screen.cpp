// first_screen: how long a program takes from its start to its first screen,
// on a pseudo-terminal of 24 lines by 80 columns.
//
//   first_screen TEXT PROGRAM [ARGS...]
//
// Starts PROGRAM, reads what it writes to the terminal until TEXT has
// appeared (the banner of its first screen), then presses the interrupt key,
// and then Control-C again until the program has ended (a second screen may
// ask for it). Prints "seconds=S"; exits 1 when TEXT did not appear within
// ten seconds or the program ended first.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: first_screen TEXT PROGRAM [ARGS...]\n", stderr);
    return 2;
  }
  const std::string want = argv[1];
  using Clock = std::chrono::steady_clock;
  struct winsize size {};
  size.ws_row = 24;
  size.ws_col = 80;
  int fd = -1;
  Clock::time_point start = Clock::now();
  pid_t pid = forkpty(&fd, nullptr, nullptr, &size);
  if (pid < 0) {
    std::perror("first_screen: forkpty");
    return 1;
  }
  if (pid == 0) {
    setenv("TERM", "xterm", 1);
    execvp(argv[2], argv + 2);
    std::perror("first_screen: exec");
    _exit(127);
  }
  std::string seen;
  bool found = false;
  Clock::time_point at;
  auto deadline = start + std::chrono::seconds(10);
  while (!found && Clock::now() < deadline) {
    struct pollfd p {
      fd, POLLIN, 0
    };
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    seen.append(buf, size_t(n));
    if (seen.find(want) != std::string::npos) {
      found = true;
      at = Clock::now();
    }
  }
  // Interrupt until it has gone, reading what it draws meanwhile.
  int status = 0;
  for (int i = 0; i < 50; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    (void)!write(fd, "\x03", 1);
    struct pollfd p {
      fd, POLLIN, 0
    };
    if (poll(&p, 1, 100) > 0) {
      char buf[4096];
      if (read(fd, buf, sizeof buf) <= 0) {
        waitpid(pid, &status, 0);
        break;
      }
    }
    if (i == 49) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
  }
  close(fd);
  if (!found) {
    std::fprintf(stderr, "first_screen: \"%s\" did not appear\n", want.c_str());
    return 1;
  }
  std::printf("seconds=%.4f\n", std::chrono::duration<double>(at - start).count());
  return 0;
}
