// The screen writer: the window stack, the overlay lines, and the one path
// by which the composed screen reaches the terminal.
#include "screen/screen.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "error/check.h"
#include "screen/ncurses_terminal.h"

namespace rt {
namespace {

volatile std::sig_atomic_t g_deferred = 0;

struct State {
  Terminal* term = nullptr;
  std::unique_ptr<Terminal> owned;  // the ncurses terminal, when we started it
  std::vector<std::unique_ptr<detail::Window>> windows;
  int next_id = 1;
  std::string message_text;
  bool message_until_key = false;
  std::string error_text;
  std::string comment_text;
  bool suspended = false;
};

// Never destroyed: the exit handlers restore the terminal, and the error
// check may still need the screen while static objects are going away.
State& state() {
  static State& s = *new State;
  return s;
}

ScreenOptions& opts() {
  static ScreenOptions o;
  return o;
}

void reset_windows(State& s) {
  for (auto& w : s.windows) detail::forget_forms_in(w->id);
  s.windows.clear();
  auto screen = std::make_unique<detail::Window>();
  screen->id = s.next_id++;
  screen->name = "screen";
  screen->grid = Grid(s.term->lines(), s.term->columns());
  s.windows.push_back(std::move(screen));
  s.message_text.clear();
  s.message_until_key = false;
  s.error_text.clear();
  s.comment_text.clear();
}

// The terminal, started on first use.
State& live() {
  State& s = state();
  if (!s.term) {
    s.owned = start_ncurses_terminal();
    s.term = s.owned.get();
    reset_windows(s);
  }
  return s;
}

void put_line_over(Grid& out, int line, int col, int width, std::string_view text, Attr attr) {
  for (int c = col; c < col + width; ++c) out.set(line, c, Cell{});
  out.put(line, col, text.substr(0, size_t(width < 0 ? 0 : width)), attr);
}

bool too_small(const State& s) {
  return s.term->lines() < kMinLines || s.term->columns() < kMinColumns;
}

// `text` cut at blanks into lines of at most `width` characters; a word
// wider than that is cut into pieces that fit.
std::vector<std::string_view> wrap_at_blanks(std::string_view text, size_t width) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t n = text.size();
    if (n > width) {
      size_t blank = text.substr(0, width + 1).rfind(' ');
      n = blank == std::string_view::npos || blank == 0 ? width : blank;
    }
    lines.push_back(text.substr(0, n));
    text.remove_prefix(n);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
  return lines;
}

// All a terminal too small for the forms shows: the request for room, on
// as many lines as the terminal's width needs. The windows keep what they
// hold, to be shown again once there is room.
Grid ask_for_room(const State& s, CursorPos& cursor) {
  Grid out(std::max(s.term->lines(), 1), std::max(s.term->columns(), 1));
  std::string text = "Make the window at least " + std::to_string(kMinLines) + " lines by " +
                     std::to_string(kMinColumns) + " columns (it is " +
                     std::to_string(s.term->lines()) + " by " + std::to_string(s.term->columns()) +
                     ")";
  std::vector<std::string_view> lines = wrap_at_blanks(text, size_t(out.columns()));
  int shown = std::min(int(lines.size()), out.lines());
  for (int i = 0; i < shown; ++i) out.put(i + 1, 1, lines[size_t(i)]);
  cursor = CursorPos{shown, std::min(int(lines[size_t(shown - 1)].size()) + 1, out.columns())};
  return out;
}

Grid compose(const State& s, CursorPos& cursor) {
  if (too_small(s)) return ask_for_room(s, cursor);
  Grid out(s.term->lines(), s.term->columns());
  for (const auto& w : s.windows) out.paste(w->grid, w->line, w->col);
  const detail::Window& cw = *s.windows.back();
  // A comment goes on the comment line of the current window; a window too
  // short to have one (a lookup list, a one-line entry) uses the screen's.
  if (!s.comment_text.empty()) {
    if (opts().comment_line <= cw.grid.lines())
      put_line_over(out, cw.line + opts().comment_line - 1, cw.col, cw.grid.columns(),
                    s.comment_text, Attr::Normal);
    else
      put_line_over(out, opts().comment_line, 1, out.columns(), s.comment_text, Attr::Normal);
  }
  if (!s.message_text.empty())
    put_line_over(out, opts().message_line, 1, out.columns(), s.message_text, Attr::Normal);
  if (!s.error_text.empty()) {
    // An error longer than the line is cut at a blank and takes the line
    // above as well, its start there, so that a reason after a long path or
    // command is still read; what two lines cannot hold is cut off.
    std::vector<std::string_view> lines = wrap_at_blanks(s.error_text, size_t(out.columns()));
    if (lines.size() > 1 && opts().error_line > 1) {
      const std::string_view text = s.error_text;
      const size_t rest = size_t(lines[1].data() - text.data());
      put_line_over(out, opts().error_line - 1, 1, out.columns(), lines[0], Attr::Reverse);
      put_line_over(out, opts().error_line, 1, out.columns(), text.substr(rest), Attr::Reverse);
    } else {
      put_line_over(out, opts().error_line, 1, out.columns(), s.error_text, Attr::Reverse);
    }
  }
  cursor = CursorPos{cw.line + cw.cursor.line - 1, cw.col + cw.cursor.col - 1};
  // The cursor stands on a cell of the screen: a terminal cannot show it
  // anywhere else.
  assert(cursor.line >= 1 && cursor.line <= out.lines() && cursor.col >= 1 &&
         cursor.col <= out.columns());
  return out;
}

// Control-C while the interrupt is not deferred ends the program, as the
// interrupt signal would: the terminal is restored first.
[[noreturn]] void end_on_interrupt() {
  run_cleanups();
  end_screen();
  std::signal(SIGINT, SIG_DFL);
  std::raise(SIGINT);
  std::_Exit(130);
}

}  // namespace

ScreenOptions& options() {
  return opts();
}

void defer_interrupt() {
  g_deferred = 1;
  // A stray interrupt signal (from kill, or a key pressed while the screen is
  // not in raw mode) must not end the program either.
  std::signal(SIGINT, SIG_IGN);
}

bool interrupt_deferred() {
  return g_deferred != 0;
}

namespace detail {

Window& current_window() {
  return *live().windows.back();
}

Window* window_by_id(int id) {
  for (auto& w : state().windows)
    if (w->id == id) return w.get();
  return nullptr;
}

}  // namespace detail

void open_window(std::string_view name, int line, int col, int lines, int columns) {
  State& s = live();
  if (lines < 1 || columns < 1 || line < 1 || col < 1)
    fatal(err::kOther, "Window " + std::string(name) + " has no room: " + std::to_string(lines) +
                           " lines by " + std::to_string(columns) + " columns at line " +
                           std::to_string(line) + ", column " + std::to_string(col));
  for (size_t i = 1; i < s.windows.size(); ++i)
    if (s.windows[i]->name == name) {
      detail::forget_forms_in(s.windows[i]->id);
      s.windows.erase(s.windows.begin() + long(i));
      break;
    }
  auto w = std::make_unique<detail::Window>();
  w->id = s.next_id++;
  w->name = std::string(name);
  w->line = line;
  w->col = col;
  w->grid = Grid(lines, columns);
  s.windows.push_back(std::move(w));
  s.comment_text.clear();
}

void close_window(std::string_view name) {
  State& s = live();
  for (size_t i = 1; i < s.windows.size(); ++i)
    if (s.windows[i]->name == name) {
      detail::forget_forms_in(s.windows[i]->id);
      s.windows.erase(s.windows.begin() + long(i));
      s.comment_text.clear();
      return;
    }
  fatal(err::kOther, "Window " + std::string(name) + " is not open");
}

std::string current_window_name() {
  return live().windows.back()->name;
}

void display_at(std::string_view text, int line, int col, Attr attr) {
  detail::Window& w = detail::current_window();
  w.grid.put(line, col, text, attr);
  w.grid.clear_to_end(line, col + int(text.size()));
}

void clear_window() {
  detail::current_window().grid.clear();
}

void message(std::string_view text) {
  live().message_text = std::string(text);
  state().message_until_key = false;
}

void message_until_key(std::string_view text) {
  live().message_text = std::string(text);
  state().message_until_key = true;
}

void error(std::string_view text) {
  State& s = live();
  s.error_text = std::string(text);
  s.term->beep();
}

void note(std::string_view text) {
  live().error_text = std::string(text);
}

void comment(std::string_view text) {
  live().comment_text = std::string(text);
}

void refresh() {
  State& s = live();
  if (s.suspended) return;
  CursorPos cursor;
  Grid g = compose(s, cursor);
  s.term->draw(g, cursor);
}

Key read_key() {
  State& s = live();
  for (;;) {
    refresh();
    Key k = s.term->read_key();
    if (k == key::Resize) continue;  // drawn again at the new size
    if (too_small(s) && k != key::Interrupt) {
      s.term->beep();
      continue;
    }
    s.error_text.clear();
    if (s.message_until_key) {
      s.message_text.clear();
      s.message_until_key = false;
    }
    if (k == key::Interrupt && !interrupt_deferred()) end_on_interrupt();
    return k;
  }
}

bool interrupt_pressed() {
  State& s = state();
  if (!s.term || s.suspended || !interrupt_deferred()) return false;
  return s.term->take_interrupt();
}

void beep() {
  live().term->beep();
}

void sleep(int seconds) {
  State& s = live();
  refresh();
  s.term->pause(std::chrono::seconds(seconds));
}

void set_cursor(int line, int col) {
  detail::current_window().cursor = CursorPos{line, col};
}

void suspend_screen() {
  State& s = live();
  if (s.suspended) return;
  s.term->suspend();
  s.suspended = true;
}

void resume_screen() {
  State& s = live();
  if (!s.suspended) return;
  s.suspended = false;
  s.term->resume();
  refresh();
}

void end_screen() {
  State& s = state();
  if (!s.owned) return;
  s.owned.reset();  // the ncurses terminal restores the terminal as it goes
  s.term = nullptr;
  for (auto& w : s.windows) detail::forget_forms_in(w->id);
  s.windows.clear();
}

ScreenSession::ScreenSession(Terminal& terminal) {
  State& s = state();
  end_screen();
  s.term = &terminal;
  s.suspended = false;
  detail::reset_forms();
  reset_windows(s);
  opts() = ScreenOptions{};
  g_deferred = 0;
  int_flag = 0;
}

ScreenSession::~ScreenSession() {
  State& s = state();
  for (auto& w : s.windows) detail::forget_forms_in(w->id);
  s.windows.clear();
  detail::reset_forms();
  s.term = nullptr;
  opts() = ScreenOptions{};
  g_deferred = 0;
  std::signal(SIGINT, SIG_DFL);
  int_flag = 0;
}

}  // namespace rt
