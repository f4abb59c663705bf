// The ncurses terminal. This is the only file that sees curses.h.
//
// A signal may end the program at any moment, so the restore done from a
// signal handler uses only what is safe there: the terminal modes saved
// before ncurses started, and a prepared string that leaves keypad mode and
// the alternate screen. Every other way out goes through endwin().
#include "screen/ncurses_terminal.h"

#define NCURSES_NOMACROS
#include <curses.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "error/check.h"
#include "error/signals.h"
#include "screen/screen.h"

namespace rt {
namespace {

// State the signal handlers read: plain data, set before any handler runs.
struct termios g_saved_modes;
bool g_have_saved_modes = false;
char g_leave_sequence[256];
size_t g_leave_length = 0;
volatile std::sig_atomic_t g_curses_on = 0;

void restore_from_signal() {
  if (!g_curses_on) return;
  g_curses_on = 0;
  ssize_t n = ::write(STDOUT_FILENO, g_leave_sequence, g_leave_length);
  (void)n;
  if (g_have_saved_modes) ::tcsetattr(STDIN_FILENO, TCSADRAIN, &g_saved_modes);
}

void on_fatal_signal(int sig) {
  restore_from_signal();
  end_by_signal(sig);  // logged; a report's temporary files go with the run
}

void on_interrupt_signal(int sig) {
  if (interrupt_deferred()) return;
  on_fatal_signal(sig);
}

void restore_terminal() {
  if (!g_curses_on) return;
  g_curses_on = 0;
  ::endwin();
  std::fflush(stdout);
}

void append_capability(const char* name) {
  char* s = ::tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return;
  size_t len = std::strlen(s);
  if (g_leave_length + len >= sizeof g_leave_sequence) return;
  std::memcpy(g_leave_sequence + g_leave_length, s, len);
  g_leave_length += len;
}

[[noreturn]] void refuse(const std::string& why) {
  std::fprintf(stderr, "%s\n", why.c_str());
  std::fflush(stderr);
  std::exit(1);
}

std::optional<Key> from_curses(int ch, InputBytes& bytes) {
  switch (ch) {
    case KEY_UP:
      return key::Up;
    case KEY_DOWN:
      return key::Down;
    case KEY_LEFT:
      return key::Left;
    case KEY_RIGHT:
      return key::Right;
    case KEY_HOME:
    case KEY_FIND:
    case KEY_A1:
      return key::Home;
    case KEY_END:
    case KEY_SELECT:
    case KEY_C1:
      return key::End;
    case KEY_BACKSPACE:
      return key::Backspace;
    case KEY_DC:
      return key::Delete;
    case KEY_PPAGE:
    case KEY_A3:
      return key::PageUp;
    case KEY_NPAGE:
    case KEY_C3:
      return key::PageDown;
    case KEY_BTAB:
      return key::BackTab;
    case KEY_ENTER:
      return key::Return;
    default:
      break;
  }
  if (ch >= KEY_F(1) && ch <= KEY_F(12)) return key::F(ch - KEY_F0);
  if (ch >= 0 && ch < 256) return bytes.key(ch);
  return key::Unknown;  // a key of the terminal with no meaning here
}

class NcursesTerminal : public Terminal {
 public:
  NcursesTerminal() {
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO))
      refuse("This program needs a terminal: its input and output must be a terminal screen.");
    g_have_saved_modes = ::tcgetattr(STDIN_FILENO, &g_saved_modes) == 0;
    const char* term = std::getenv("TERM");
    screen_ = ::newterm(nullptr, stdout, stdin);
    if (screen_ == nullptr)
      refuse(std::string("The terminal type \"") + (term ? term : "") +
             "\" is not known here; set TERM to the name of your terminal (xterm, tmux, "
             "linux).");
    g_curses_on = 1;
    int lines = ::getmaxy(stdscr), cols = ::getmaxx(stdscr);
    if (lines < kMinLines || cols < kMinColumns) {
      restore_terminal();
      ::delscreen(screen_);
      refuse("The screen must be at least " + std::to_string(kMinLines) + " lines by " +
             std::to_string(kMinColumns) + " columns; this one is " + std::to_string(lines) +
             " by " + std::to_string(cols) + ". Enlarge the window and start again.");
    }
    ::raw();
    ::noecho();
    ::nonl();
    ::keypad(stdscr, TRUE);
    ::intrflush(stdscr, FALSE);
    ::meta(stdscr, TRUE);
    ::set_escdelay(25);
    ::curs_set(1);

    g_leave_length = 0;
    for (const char* cap : {"sgr0", "cnorm", "rmkx", "rmcup"}) append_capability(cap);

    cleanup_id_ = add_cleanup(restore_terminal);
    static bool at_exit_registered = false;
    if (!at_exit_registered) {
      std::atexit(restore_terminal);
      at_exit_registered = true;
    }
    std::signal(SIGTERM, on_fatal_signal);
    std::signal(SIGHUP, on_fatal_signal);
    if (!interrupt_deferred()) std::signal(SIGINT, on_interrupt_signal);
  }

  ~NcursesTerminal() override {
    restore_terminal();
    remove_cleanup(cleanup_id_);
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGHUP, SIG_DFL);
    std::signal(SIGINT, interrupt_deferred() ? SIG_IGN : SIG_DFL);
    ::delscreen(screen_);
  }

  NcursesTerminal(const NcursesTerminal&) = delete;
  NcursesTerminal& operator=(const NcursesTerminal&) = delete;

  int lines() const override { return ::getmaxy(stdscr); }
  int columns() const override { return ::getmaxx(stdscr); }

  void draw(const Grid& screen, CursorPos cursor) override {
    last_ = screen;
    last_cursor_ = cursor;
    paint();
  }

  Key read_key() override {
    for (;;) {
      errno = 0;
      int ch = ::wgetch(stdscr);
      if (ch == ERR) {
        if (errno == EINTR) continue;
        // No more input: the terminal went away without a hangup signal.
        fatal(err::kOther, "The terminal closed while the program waited for a key");
      }
      if (ch == KEY_RESIZE) {
        ::clearok(curscr, TRUE);  // the next draw repaints every cell
        return key::Resize;
      }
      if (auto k = from_curses(ch, bytes_)) return *k;
    }
  }

  bool take_interrupt() override {
    // What is typed already, read without waiting; all but the interrupt
    // key goes back for the next read, in the order it came.
    std::vector<int> typed;
    bool interrupted = false;
    ::nodelay(stdscr, TRUE);
    for (int ch; (ch = ::wgetch(stdscr)) != ERR;) {
      if (ch == 3)  // Control-C, as raw mode hands it over
        interrupted = true;
      else
        typed.push_back(ch);
    }
    ::nodelay(stdscr, FALSE);
    for (auto it = typed.rbegin(); it != typed.rend(); ++it) ::ungetch(*it);
    return interrupted;
  }

  void beep() override { ::beep(); }
  void pause(std::chrono::milliseconds ms) override { ::napms(int(ms.count())); }

  void suspend() override {
    ::def_prog_mode();
    ::endwin();
    std::fflush(stdout);
  }
  void resume() override {
    ::reset_prog_mode();
    ::clearok(curscr, TRUE);
    paint();
  }

 private:
  void paint() {
    ::werase(stdscr);  // what the grid does not cover after the terminal grew
    int lines = std::min(last_.lines(), ::getmaxy(stdscr));
    int cols = std::min(last_.columns(), ::getmaxx(stdscr));
    for (int l = 1; l <= lines; ++l)
      for (int c = 1; c <= cols; ++c) {
        const Cell& cell = last_.at(l, c);
        chtype ch = static_cast<unsigned char>(cell.ch);
        if (cell.reverse) ch |= A_REVERSE;
        ::mvwaddch(stdscr, l - 1, c - 1, ch);  // the last cell cannot scroll: ERR is harmless
      }
    ::wmove(stdscr, std::min(last_cursor_.line, lines) - 1, std::min(last_cursor_.col, cols) - 1);
    ::wrefresh(stdscr);
  }

  InputBytes bytes_;
  SCREEN* screen_ = nullptr;
  int cleanup_id_ = 0;
  Grid last_;
  CursorPos last_cursor_;
};

}  // namespace

std::unique_ptr<Terminal> start_ncurses_terminal() {
  return std::make_unique<NcursesTerminal>();
}

}  // namespace rt
