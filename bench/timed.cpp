// timed: runs a command once and says how long it took and how much memory
// it held at most, for the benchmark's side of the database engines' shells.
//
//   timed [--in FILE] [--out FILE] -- COMMAND [ARGS...]
//
// Standard input comes from FILE (--in, default /dev/null), standard output
// goes to FILE (--out, default /dev/null). Prints one line,
// "seconds=S peak_rss_kb=K", and exits with the command's status.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  std::string in = "/dev/null", out = "/dev/null";
  int i = 1;
  for (; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--in" && i + 1 < argc)
      in = argv[++i];
    else if (a == "--out" && i + 1 < argc)
      out = argv[++i];
    else if (a == "--")
      break;
    else
      i = argc;
  }
  if (i + 1 >= argc) {
    std::fputs("usage: timed [--in FILE] [--out FILE] -- COMMAND [ARGS...]\n", stderr);
    return 2;
  }
  char** command = argv + i + 1;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid < 0) {
    std::perror("timed: fork");
    return 1;
  }
  if (pid == 0) {
    int fi = open(in.c_str(), O_RDONLY | O_CLOEXEC);
    int fo = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fi < 0 || fo < 0 || dup2(fi, 0) < 0 || dup2(fo, 1) < 0) {
      std::perror("timed: redirect");
      _exit(127);
    }
    execvp(command[0], command);
    std::fprintf(stderr, "timed: %s: %s\n", command[0], std::strerror(errno));
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) < 0) {
    std::perror("timed: wait");
    return 1;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("seconds=%.4f peak_rss_kb=%ld\n", seconds, usage.ru_maxrss);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
