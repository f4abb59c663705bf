// A terminal for tests: a grid fed from a script of keys.
//
//   rt::VirtualTerminal vt;
//   rt::ScreenSession session(vt);
//   vt.type("12/01/2026");
//   vt.press(rt::key::Tab);
//   vt.check([&] { EXPECT_EQ(vt.line(23), "Enter the ending date range"); });
//   vt.press(rt::key::Escape);
//   ... run the input ...
//   EXPECT_EQ(vt.text(4, 36, 10), "12/01/2026");
//
// Checks queued with check() run when the program asks for the key that
// follows them, so they see the screen exactly as the user would. A program
// that asks for a key after the script has run out gets ScriptExhausted at
// once, with the screen in its message, instead of hanging the test. A
// resize in the script changes the size and hands the program key::Resize.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "screen/terminal.h"

namespace rt {

struct ScriptExhausted : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class VirtualTerminal : public Terminal {
 public:
  explicit VirtualTerminal(int lines = 24, int columns = 80);

  // The script.
  void type(std::string_view text);  // one key per character
  void press(Key k, int times = 1);
  void keys(std::string_view names);  // names separated by blanks: "F4 C-f Escape"
  void check(std::function<void()> fn);
  // The terminal takes the new size, as a window resized by its user does.
  void resize(int lines, int columns);
  int keys_left() const;

  // What the screen shows (as last drawn).
  std::string dump() const;       // every line, trailing blanks cut, "\n" after each
  std::string line(int n) const;  // line n, trailing blanks cut
  std::string text(int line, int col, int width) const;  // exactly `width` characters
  bool reverse(int line, int col) const;
  CursorPos cursor() const { return cursor_; }
  int beeps() const { return beeps_; }
  std::chrono::milliseconds paused() const { return paused_; }
  int draws() const { return draws_; }

  // Terminal
  int lines() const override { return lines_; }
  int columns() const override { return columns_; }
  void draw(const Grid& screen, CursorPos cursor) override;
  Key read_key() override;
  // The interrupt key when it is the script's next key: a key typed while
  // the program works, which it looks for now and then.
  bool take_interrupt() override;
  void beep() override { ++beeps_; }
  void pause(std::chrono::milliseconds ms) override { paused_ += ms; }

 private:
  std::deque<std::variant<Key, std::function<void()>>> script_;
  int lines_, columns_;
  Grid grid_;
  CursorPos cursor_;
  int beeps_ = 0;
  int draws_ = 0;
  std::chrono::milliseconds paused_{0};
};

}  // namespace rt
