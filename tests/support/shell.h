// Shell commands run from a test: what one prints and how it ends, one run
// for its effect alone, and a word quoted for /bin/sh.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace testshell {

// What a command run through /bin/sh did: its exit status (-1 when a signal
// ended it) and what it wrote on standard output and on standard error.
struct Ran {
  int status = -1;
  std::string out, err;
};

// Runs a shell command; `out` is its standard output (add 2>&1 to the
// command for its errors too), `err` is left empty.
inline Ran run(const std::string& command) {
  Ran r;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int rc = ::pclose(p);
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return r;
}

// What a shell command prints on its standard output.
inline std::string output_of(const std::string& command) {
  return run(command).out;
}

// `s` as one word for /bin/sh.
inline std::string sh_quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs `command` with /bin/sh, standard input from /dev/null, its standard
// output and error apart, kept in two files of `dir` that are removed again.
inline Ran run_in_shell(const std::string& command, const std::string& dir) {
  const std::string out = dir + "/stdout", err = dir + "/stderr";
  Ran r;
  int st = std::system(
      ("sh -c " + sh_quoted(command + " >" + out + " 2>" + err + " </dev/null")).c_str());
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.out = output_of("cat " + sh_quoted(out));
  r.err = output_of("cat " + sh_quoted(err));
  std::remove(out.c_str());
  std::remove(err.c_str());
  return r;
}

// Runs a shell command for its effect only: a key sent to a session that
// has ended, or a server already gone, shows in what the test reads next.
// (A (void) cast does not quiet the unused-result warning of glibc's
// fortified system().)
inline void run_for_effect(const std::string& command) {
  [[maybe_unused]] int status = std::system(command.c_str());
}

}  // namespace testshell
