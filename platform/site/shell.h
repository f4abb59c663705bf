// Running a command with /bin/sh and reading what it prints: the one place
// the site routines start another program (rx_shell, the Print option).
#pragma once

#include <string>

namespace site::detail {

struct ShellRun {
  bool started = false;  // false: the pipe or the process could not be made
  bool waited = false;   // false: the command's end could not be learnt (see error)
  int error = 0;         // errno when not started or not waited for
  std::string output;    // standard output (and standard error when merged)
  int status = 0;        // exit status; 128 + signal when killed; only when waited
};

// Which of this process's settings the command is given.
enum class Environment {
  Whole,
  // Without the database's settings that may hold a password
  // (DATABASE_URL, PGPASSWORD): for a command that reads a report, not
  // the database.
  WithoutDatabase,
};

// Runs `command` with standard input from `input_fd` (-1: /dev/null).
// Standard error joins the output when `merge_stderr`, else it is the
// caller's. At most `limit` bytes of output are kept; the rest is read and
// dropped so the command never blocks on a full pipe.
//
// The command starts as if from a login shell's prompt: with the three
// standard descriptors only (no database connection, log or report file of
// ours), every signal at its default action and none blocked, whatever the
// runtime has set for itself (the interrupt key ignored, handlers that
// restore the terminal).
ShellRun run_shell(const std::string& command, int input_fd, bool merge_stderr,
                   size_t limit = std::string::npos, Environment env = Environment::Whole);

}  // namespace site::detail
