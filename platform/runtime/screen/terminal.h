// The terminal: what draws the composed screen and reads keys.
//
// The runtime composes the whole screen (forms, windows, the message, error
// and comment lines) into one grid; a terminal only shows that grid with the
// cursor and hands back keys. Two terminals exist: ncurses for people
// (ncurses_terminal.h) and a scripted grid for tests (virtual_terminal.h).
#pragma once

#include <chrono>
#include <memory>

#include "screen/grid.h"
#include "screen/keys.h"

namespace rt {

struct CursorPos {
  int line = 1;
  int col = 1;
};

class Terminal {
 public:
  virtual ~Terminal() = default;

  // The size now; it may change while the program runs.
  virtual int lines() const = 0;
  virtual int columns() const = 0;
  // Shows `screen` (the terminal's size) with the cursor at `cursor`.
  virtual void draw(const Grid& screen, CursorPos cursor) = 0;
  // Waits for the next key; key::Resize when the size has changed, after
  // which the next draw paints the whole screen afresh.
  virtual Key read_key() = 0;
  // Whether the interrupt key (Control-C) has been pressed, without
  // waiting: it is taken if so; any other key typed meanwhile stays for the
  // next read_key().
  virtual bool take_interrupt() { return false; }
  virtual void beep() = 0;
  virtual void pause(std::chrono::milliseconds ms) = 0;
  // Gives the terminal back to its ordinary mode while another program runs
  // on it, and takes it again (the next draw repaints everything).
  virtual void suspend() {}
  virtual void resume() {}
};

}  // namespace rt
