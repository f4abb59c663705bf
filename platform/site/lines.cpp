// Site routines that draw the fixed lines of a screen: the banner on line 1
// and the line of live keys on the menu line.
#include <cstdio>

#include "screen/screen.h"
#include "site/site.h"
#include "value/calendar.h"

namespace site {

void banner(const std::string& title, const rt::Integer& width) {
  int w = width.is_null() ? 80 : int(width.get());
  if (w < 1) w = 80;
  rt::CalendarDate d = rt::today();
  char date[16];
  std::snprintf(date, sizeof date, "%02d/%02d/%04d", d.month(), d.day(), d.year());
  std::string line(size_t(w), ' ');
  std::string t = title.substr(0, size_t(w));
  line.replace(size_t(w - int(t.size())) / 2, t.size(), t);
  std::string ds = date;
  // The date stands at the right end when the title leaves room for it.
  size_t title_end = size_t(w - int(t.size())) / 2 + t.size();
  if (size_t(w) >= ds.size() && title_end + 1 < size_t(w) - ds.size())
    line.replace(size_t(w) - ds.size(), ds.size(), ds);
  rt::display_at(line, 1, 1);
}

void active_keys(const std::string& codes) {
  std::string text;
  auto add = [&](const char* s) {
    if (!text.empty()) text += "   ";
    text += s;
  };
  for (char c : codes) {
    switch (c) {
      case 'a':
        add("ESC: Accept");
        break;
      case 'c':
        add("CTRL-C: Cancel");
        break;
      case 'f':
        add("F4 or CTRL-F: Lookup list");
        break;
      case 'w':
        add("CTRL-W: Help");
        break;
      default:
        break;
    }
  }
  rt::display_at(text, rt::options().menu_line, 1);
}

}  // namespace site
