// Files that must not outlive the run even when a signal ends it (SIGTERM,
// SIGHUP, an interrupt that is not deferred): the temporary files of
// reports, removed by the signal handlers of the screen's terminal or, for
// a run without the screen, by those end_on_signals_removing_files() sets.
#pragma once

#include <string>

namespace rt {

// remove_at_signal() keeps a copy of the path and gives back its slot, or
// -1 when all kSignalFiles slots are taken (the file is then left to the
// clean-ups alone); forget_at_signal() gives the slot back.
constexpr int kSignalFiles = 16;
int remove_at_signal(const std::string& path);
void forget_at_signal(int slot);
// Removes every such file. Safe in a signal handler.
void remove_signal_files() noexcept;
// What the handler of a signal that ends the run does, after the terminal
// is restored: writes the signal into the error log, removes the files, and
// has the signal end the process with its default action once the handler
// returns (the signal is blocked while its handler runs).
void end_by_signal(int sig) noexcept;
// For a run without the screen (the screen's terminal does the same in its
// own handlers): from here on SIGTERM, SIGHUP and SIGINT end the run through
// end_by_signal().
void end_on_signals_removing_files();
// The line end_by_signal() writes on standard error, the signal's name
// between the two parts ("bdsched: stopped by SIGTERM: ..."); empty parts
// say nothing. Each part has at most 1,000 characters; a longer one is cut.
void say_at_signal(const std::string& before, const std::string& after);

}  // namespace rt
