// The lookup list: a closed window over the screen in which the user narrows
// a list of codes and names by a pattern on the name and chooses one code.
//
// The window asks for the pattern (default "*"), runs the caller's statement
// with the pattern bound to its `matches ?`, and lists code and name. The
// pattern matches a name whatever the case of its letters: it is bound with
// each letter as a class of both cases ("pet*" as "[pP][eE][tT]*"), so the
// caller's statement runs as it stands on every backend. Up, Down, Page Up,
// Page Down, Home and End scroll; Return (or the accept key) chooses;
// Control-W goes back to the pattern; the interrupt key leaves with NULL.
// While the list is up the key line shows its keys and the comment line
// what to do next. The caller's own input is left as it was: int_flag and
// input wrap are restored.
#include <algorithm>
#include <string>
#include <vector>

#include "pattern/pattern.h"
#include "screen/form.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "site/lookup_pattern.h"
#include "site/site.h"
#include "sql/sql.h"

namespace site {
namespace detail {

std::string any_case(std::string_view pattern) {
  return rt::Pattern(pattern).any_case().text();
}

}  // namespace detail

namespace {

// The window, on the screen's lines 4 to 21 and columns 6 to 75: wide
// enough to cover every field of a form of 74 columns beneath it.
constexpr int kTop = 4, kLeft = 6, kLines = 18, kColumns = 70;
constexpr int kListTop = 7, kListRows = 10;  // window lines of the list
constexpr int kHeading = kListTop - 1, kStatus = kListTop + kListRows;

const char* kProductList =
    "select ivh_product, ivh_desc from inv_header where ivh_desc matches ? order by 1";

const char* kKeys = "RETURN: Choose   ARROWS, PGUP, PGDN: Move   CTRL-W: New name   CTRL-C: Cancel";
const char* kChooseHint = "Move to the row with the arrow keys, then press Return to choose it";

// The pattern's line of the window, its side borders in the picture.
std::string pattern_picture() {
  std::string line = "|  Name like [f0                              ]";
  line.resize(size_t(kColumns - 1), ' ');
  return line + "|\n";
}

const rt::FormDef kPatternForm{
    .picture = pattern_picture(),
    .fields = {{.name = "pattern",
                .tag = "f0",
                .type = rt::formonly(),
                .comment = "Type part of the name with * for any text, then press Return"}},
};

struct Entry {
  std::string code, name;
};

// A backslash followed by "n" in a stored statement stands for a line break.
std::string statement_text(const std::string& selector) {
  std::string s = selector == "product" ? kProductList : selector;
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
      out += ' ';
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The top or bottom border, with a title in the top one.
std::string rule(const std::string& title) {
  std::string r = title.empty() ? "+" : "+-- " + title + " ";
  r.resize(kColumns, '-');
  r.back() = '+';
  return r;
}

// One line inside the borders.
void frame_line(int line, std::string text = "", rt::Attr attr = rt::Attr::Normal) {
  text.resize(size_t(kColumns - 2), ' ');
  rt::display_at("|", line, 1);
  rt::display_at(text, line, 2, attr);
  rt::display_at("|", line, kColumns);
}

void draw_frame() {
  rt::display_at(rule("Lookup list"), 1, 1);
  for (int l = 2; l < kLines; ++l)
    if (l != rt::options().form_line) frame_line(l);
  rt::display_at(rule(""), kLines, 1);
}

std::vector<Entry> load(const std::string& sql, const rt::Char<40>& pattern) {
  std::vector<Entry> rows;
  rt::Cursor c;
  rt::Char<80> code, name;
  rt::Char<256> any_case(detail::any_case(pattern.clipped()));
  c.declare(sql);
  for (auto row : c.each(rt::args(any_case), rt::into(code, name))) {
    rows.push_back({code.clipped(), name.clipped()});
  }
  return rows;
}

void clear_list() {
  for (int l = kHeading; l <= kStatus; ++l) frame_line(l);
}

void draw_list(const std::vector<Entry>& rows, int current, int first) {
  size_t code_w = 4;
  for (const Entry& e : rows) code_w = std::max(code_w, std::min<size_t>(e.code.size(), 16));
  auto columns = [&](std::string code, const std::string& name) {
    code.resize(code_w, ' ');
    return "  " + code + "  " + name;
  };
  frame_line(kHeading, columns("Code", "Name"));
  for (int i = 0; i < kListRows; ++i) {
    int r = first + i;
    if (r >= int(rows.size())) {
      frame_line(kListTop + i);
      continue;
    }
    frame_line(kListTop + i, columns(rows[size_t(r)].code, rows[size_t(r)].name),
               r == current ? rt::Attr::Reverse : rt::Attr::Normal);
  }
  const std::string n = std::to_string(rows.size());
  std::string status = "  Row " + std::to_string(current + 1) + " of " + n;
  // A list longer than the window says how many rows the name matched.
  if (int(rows.size()) > kListRows) status += "   (" + n + " rows match: PgUp, PgDn for more)";
  frame_line(kStatus, status);
  rt::set_cursor(kListTop + (current - first), 3);
}

enum class Choice { Chosen, Again, Leave };

// Lets the user move through the list; `chosen` is set on Return.
Choice choose(const std::vector<Entry>& rows, std::string& chosen) {
  int current = 0, first = 0, last = int(rows.size()) - 1;
  rt::comment(kChooseHint);
  for (;;) {
    first = std::clamp(first, std::max(0, current - kListRows + 1), current);
    draw_list(rows, current, first);
    rt::Key k = rt::read_key();
    if (k == rt::key::Return || k == rt::key::Accept) {
      chosen = rows[size_t(current)].code;
      return Choice::Chosen;
    }
    if (k == rt::key::Interrupt) return Choice::Leave;
    if (k == rt::key::Help) return Choice::Again;
    if (k == rt::key::Down || k == rt::key::Tab)
      current = std::min(last, current + 1);
    else if (k == rt::key::Up || k == rt::key::BackTab)
      current = std::max(0, current - 1);
    else if (k == rt::key::PageDown)
      current = std::min(last, current + kListRows), first += kListRows;
    else if (k == rt::key::PageUp)
      current = std::max(0, current - kListRows), first -= kListRows;
    else if (k == rt::key::Home)
      current = 0;
    else if (k == rt::key::End)
      current = last;
    else
      rt::beep();
  }
}

}  // namespace

rt::Char<80> findit(const std::string& selector) {
  static bool registered = [] {
    rt::register_form("site_findit", kPatternForm);
    return true;
  }();
  (void)registered;
  const std::string sql = statement_text(selector);
  const int caller_int_flag = rt::int_flag;
  // Return ends the pattern's one-field input instead of wrapping to it again.
  const bool caller_wrap = rt::options().input_wrap;
  rt::options().input_wrap = false;

  // The list's own key line stands over the caller's until the list goes.
  rt::open_window("findit_keys", rt::options().menu_line, 1, 1, 80);
  rt::display_at(kKeys, 1, 1);
  rt::open_window("findit", kTop, kLeft, kLines, kColumns);
  rt::open_form("site_findit", "site_findit");
  rt::display_form("site_findit");
  draw_frame();

  rt::Char<40> pattern = "*";
  rt::Char<80> result;  // NULL unless the user chooses
  for (;;) {
    rt::int_flag = 0;
    rt::Input in(rt::into(pattern), "pattern", rt::WithoutDefaults);
    in.run();
    if (rt::int_flag) break;
    if (pattern.is_blank()) pattern = "*";
    std::vector<Entry> rows = load(sql, pattern);
    if (rows.empty()) {
      rt::error("No rows match that name");
      continue;
    }
    std::string chosen;
    Choice c = choose(rows, chosen);
    if (c == Choice::Chosen) {
      result = chosen;
      break;
    }
    if (c == Choice::Leave) break;
    clear_list();
  }
  rt::close_window("findit");
  rt::close_window("findit_keys");
  rt::int_flag = caller_int_flag;
  rt::options().input_wrap = caller_wrap;
  return result;
}

}  // namespace site
