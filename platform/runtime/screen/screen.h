// The screen: options, windows, text at a position, the message, error and
// comment lines, and reading keys.
//
// Everything a program shows is written into the grid of the current window;
// the screen itself is the first window, as large as the terminal (at least
// 24 lines by 80 columns). Before each key is read the windows are stacked
// into one grid, the comment, message and error lines are laid over them, and
// the terminal draws the result. Lines and columns count from 1.
//
// The terminal starts on first use: the ncurses terminal, unless a test has
// put a virtual one in place with ScreenSession.
#pragma once

#include <string>
#include <string_view>

#include "screen/grid.h"
#include "screen/keys.h"
#include "screen/terminal.h"

namespace rt {

// The least screen the forms are laid out for. A terminal made smaller while
// a program runs shows one line asking for room, takes no key but the
// interrupt key, and goes on where it was once it is large enough again.
inline constexpr int kMinLines = 24;
inline constexpr int kMinColumns = 80;

struct ScreenOptions {
  int menu_line = 2;  // the menu's help line is the line below it
  int message_line = 22;
  int comment_line = 23;  // field comments, in the current window
  int error_line = 24;
  int form_line = 4;        // forms are displayed from this line of the window
  bool input_wrap = false;  // moving on from the last field returns to the first
  std::string help_file;    // numbered help messages (help.h)
};

ScreenOptions& options();

// From here on Control-C no longer ends the program: it ends the current
// input or query by example and sets int_flag to 1.
void defer_interrupt();
bool interrupt_deferred();

// A new current window (no border) at (line, col) of the screen. Forms
// displayed while it is current go into it. Opening a name that is already
// open replaces that window.
void open_window(std::string_view name, int line, int col, int lines, int columns);
// Removes the window; what stood under it shows again, and the form of the
// window below becomes the current form again.
void close_window(std::string_view name);
std::string current_window_name();  // "screen" for the screen itself

// Writes `text` at (line, col) of the current window and clears the rest of
// that line.
void display_at(std::string_view text, int line, int col, Attr attr = Attr::Normal);
void clear_window();

// The message line: shown until the next message ("" clears it).
void message(std::string_view text);
// The message line until the next key: word that something was done, which
// must not stand over what the user does next.
void message_until_key(std::string_view text);
// The error line, with a beep: shown until the next key.
void error(std::string_view text);
// The error line without a beep, for notes such as "no help here".
void note(std::string_view text);
// The comment line of the current window ("" clears it).
void comment(std::string_view text);

// Draws the screen and waits for a key. The error line is cleared by the key.
// Control-C before defer_interrupt() ends the program. While the terminal is
// smaller than kMinLines by kMinColumns only Control-C comes back; other
// keys beep.
Key read_key();
// Whether the user pressed the interrupt key (once it is deferred) while the
// program worked without waiting for a key: work that goes on for long
// looks now and then, and offers to stop. The key is taken; other keys
// typed meanwhile stay for the next read_key(). False before the screen
// has started.
bool interrupt_pressed();
void refresh();
void beep();
// Draws the screen and waits `seconds` seconds.
void sleep(int seconds);
// Places the cursor in the current window.
void set_cursor(int line, int col);

// Lets another program use the terminal (a pager, a print command) and takes
// it back afterwards.
void suspend_screen();
void resume_screen();
// Gives the terminal back for good (also done at exit and by the error check).
void end_screen();

// Puts `terminal` in place of the ncurses one for the life of the object, on
// a blank screen with default options, no open forms and interrupt not
// deferred; everything is reset again when it ends. For tests.
class ScreenSession {
 public:
  explicit ScreenSession(Terminal& terminal);
  ~ScreenSession();
  ScreenSession(const ScreenSession&) = delete;
  ScreenSession& operator=(const ScreenSession&) = delete;
};

namespace detail {

// A window of the stack; the first one is the screen.
struct Window {
  int id = 0;
  std::string name;
  int line = 1;  // top-left corner on the screen
  int col = 1;
  Grid grid;
  std::string form;  // the form displayed in it, "" when none
  CursorPos cursor;  // in the window's own lines and columns
};

Window& current_window();
Window* window_by_id(int id);  // nullptr once closed
// Called by the forms when a window closes or the screen is reset.
void forget_forms_in(int window_id);
void reset_forms();

}  // namespace detail
}  // namespace rt
