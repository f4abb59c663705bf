// The error log: a plain text file, one dated entry per event.
//
// Entries look like "12/18/2026 15:20:42  <text>", stamped from the runtime
// clock. The standard error check writes its report here when a log is
// started.
#pragma once

#include <string>

#include "error/status.h"

namespace rt {

// Starts the log on `path` (appended to; created with mode 0600 when missing).
[[nodiscard]] Status startlog(const std::string& path);
bool log_started();
std::string log_path();
// Writes one entry. Without a started log, nothing happens.
void errorlog(const std::string& text);
// Writes one entry that is an error report, counted by errors_logged().
void errorlog_report(const std::string& report);
// Writes the entry "Stopped by signal TERM" (INT, HUP; another signal by its
// number). Safe in a signal handler: the stamp is the system clock's, in the
// local time of the last entry.
void errorlog_signal(int sig) noexcept;
// Number of error reports written to the log by this run.
int errors_logged();
// Closes the log (the file stays).
void stoplog();

}  // namespace rt
