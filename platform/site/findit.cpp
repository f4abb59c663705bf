// The lookup list: a window over the screen in which the user narrows a list
// of codes and names by a pattern on the name and chooses one code.
//
// The window asks for the pattern (default "*"), runs the caller's statement
// with the pattern bound to its `matches ?`, and lists code and name. Up,
// Down, Page Up, Page Down, Home and End scroll; Return (or the accept key)
// chooses; Control-W goes back to the pattern; the interrupt key leaves with
// NULL. The caller's own input is left as it was: int_flag is restored.
#include <algorithm>
#include <string>
#include <vector>

#include "screen/form.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "site/site.h"
#include "sql/sql.h"

namespace site {
namespace {

constexpr int kTop = 4, kLeft = 11, kLines = 18, kColumns = 60;
constexpr int kListTop = 7, kListRows = 10;  // window lines of the list

const char* kProductList =
    "select ivh_product, ivh_desc from inv_header where ivh_desc matches ? order by 1";

const rt::FormDef kPatternForm{
    .picture = "  Name like [f0                              ]\n",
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

std::string rule(const std::string& title) {
  std::string r = "+-- " + title + " ";
  r.resize(kColumns, '-');
  r.back() = '+';
  return r;
}

std::vector<Entry> load(const std::string& sql, const rt::Char<40>& pattern) {
  std::vector<Entry> rows;
  rt::Cursor c;
  rt::Char<80> code, name;
  c.declare(sql);
  for (auto row : c.each(rt::args(pattern), rt::into(code, name))) {
    rows.push_back({code.clipped(), name.clipped()});
  }
  return rows;
}

void draw_list(const std::vector<Entry>& rows, int current, int first) {
  size_t code_w = 4;
  for (const Entry& e : rows) code_w = std::max(code_w, std::min<size_t>(e.code.size(), 16));
  for (int i = 0; i < kListRows; ++i) {
    int r = first + i;
    if (r >= int(rows.size())) {
      rt::display_at("", kListTop + i, 1);
      continue;
    }
    std::string code = rows[size_t(r)].code;
    code.resize(code_w, ' ');
    std::string text = " " + code + "  " + rows[size_t(r)].name;
    text.resize(kColumns, ' ');
    rt::display_at(text, kListTop + i, 1, r == current ? rt::Attr::Reverse : rt::Attr::Normal);
  }
  rt::display_at("  Row " + std::to_string(current + 1) + " of " + std::to_string(rows.size()),
                 kListTop + kListRows, 1);
  rt::set_cursor(kListTop + (current - first), 2);
}

enum class Choice { Chosen, Again, Leave };

// Lets the user move through the list; `chosen` is set on Return.
Choice choose(const std::vector<Entry>& rows, std::string& chosen) {
  int current = 0, first = 0, last = int(rows.size()) - 1;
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

  rt::open_window("findit", kTop, kLeft, kLines, kColumns);
  rt::open_form("site_findit", "site_findit");
  rt::display_form("site_findit");
  rt::display_at(rule("Lookup list"), 1, 1);
  rt::display_at("  Return chooses, CTRL-W asks again, CTRL-C leaves", 2, 1);
  rt::display_at(rule(""), kLines, 1);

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
    for (int i = 0; i <= kListRows; ++i) rt::display_at("", kListTop + i, 1);
  }
  rt::close_window("findit");
  rt::int_flag = caller_int_flag;
  rt::options().input_wrap = caller_wrap;
  return result;
}

}  // namespace site
