// The terminal for people: ncurses on whatever terminal TERM names.
//
// Starting it puts the terminal in raw mode (Control-C arrives as a key),
// keypad mode and a short escape delay, so that Escape answers at once. It
// needs at least 24 lines by 80 columns and says so plainly otherwise. The
// terminal is restored on every way out: when the object goes, at exit, by
// the standard error check, and on SIGTERM, SIGHUP and (until the interrupt
// is deferred) SIGINT.
#pragma once

#include <memory>

#include "screen/terminal.h"

namespace rt {

// Ends the program with a clear message when standard input and output are
// not a terminal, the terminal type is unknown or the terminal is too small.
std::unique_ptr<Terminal> start_ncurses_terminal();

}  // namespace rt
