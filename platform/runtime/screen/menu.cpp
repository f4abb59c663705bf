// The ring menu: drawing its two lines and choosing among its options.
#include "screen/menu.h"

#include <cctype>

#include "error/check.h"
#include "screen/screen.h"

namespace rt {
namespace {

int g_depth = 0;  // menus running, the one drawn last innermost

}  // namespace

Menu::Menu(std::string title) : title_(std::move(title)) {}

Menu& Menu::option(std::string name, std::string help, std::function<void()> action) {
  options_.push_back(Option{std::move(name), std::move(help), std::move(action), true});
  return *this;
}

int Menu::find(std::string_view name) const {
  for (size_t i = 0; i < options_.size(); ++i)
    if (options_[i].name == name) return int(i);
  fatal(err::kOther, "Menu " + title_ + " has no option " + std::string(name));
}

void Menu::hide(std::initializer_list<std::string_view> names) {
  for (std::string_view n : names) options_[size_t(find(n))].shown = false;
}

void Menu::show(std::initializer_list<std::string_view> names) {
  for (std::string_view n : names) options_[size_t(find(n))].shown = true;
}

void Menu::next_option(std::string_view name) {
  current_ = find(name);
}

void Menu::exit() {
  exit_ = true;
}

std::string Menu::current() const {
  return current_ < int(options_.size()) ? options_[size_t(current_)].name : std::string();
}

bool Menu::shown(std::string_view name) const {
  return options_[size_t(find(name))].shown;
}

// The next shown option from `from` in direction `step`, round the ring;
// `from` itself when it is the only one; -1 when none is shown.
int Menu::next_shown(int from, int step) const {
  int n = int(options_.size());
  for (int i = 1; i <= n; ++i) {
    int j = ((from + step * i) % n + n) % n;
    if (options_[size_t(j)].shown) return j;
  }
  return -1;
}

void Menu::draw() const {
  int line = options().menu_line;
  int width = detail::current_window().grid.columns();
  std::string head = title_ + ": ";
  display_at("", line, 1);
  display_at("", line + 1, 1);
  // Options stand two blanks apart; when they do not all fit, the page that
  // holds the current one is shown, with "..." where more follow.
  std::vector<int> page;
  int used = int(head.size());
  bool before = false, after = false;
  for (size_t i = 0; i < options_.size(); ++i) {
    if (!options_[i].shown) continue;
    int w = int(options_[i].name.size()) + 2;
    if (used + w + 3 > width) {
      if (int(i) > current_) {
        after = true;
        break;
      }
      page.clear();
      used = int(head.size()) + 4;
      before = true;
    }
    page.push_back(int(i));
    used += w;
  }
  detail::Window& win = detail::current_window();
  win.grid.put(line, 1, head);
  int col = int(head.size()) + 1;
  if (before) {
    win.grid.put(line, col, "... ");
    col += 4;
  }
  for (int i : page) {
    const Option& o = options_[size_t(i)];
    win.grid.put(line, col, o.name, i == current_ ? Attr::Reverse : Attr::Normal);
    if (i == current_) set_cursor(line, col);
    col += int(o.name.size()) + 2;
  }
  if (after) win.grid.put(line, col, "...");
  if (current_ < int(options_.size())) win.grid.put(line + 1, 1, options_[size_t(current_)].help);
}

void Menu::run() {
  struct Depth {
    Depth() { ++g_depth; }
    ~Depth() { --g_depth; }
  } depth;
  const bool nested = g_depth > 1;
  exit_ = false;
  auto choose = [&](int i) {
    current_ = i;
    draw();
    if (!options_[size_t(i)].action) return;
    const std::string window = current_window_name();
    try {
      options_[size_t(i)].action();
    } catch (const DatabaseUnreachable& e) {
      // The option's work ends at the statement the database could not
      // take; the windows it opened close, and the user may choose again.
      while (current_window_name() != window) close_window(current_window_name());
      error(*e.what() ? e.what() : "The database cannot be reached");
    }
  };
  for (;;) {
    if (exit_) break;
    if (current_ >= int(options_.size()) || !options_[size_t(current_)].shown) {
      current_ = next_shown(current_ >= int(options_.size()) ? 0 : current_, 1);
      if (current_ < 0) {
        current_ = 0;
        break;  // nothing left to choose
      }
    }
    draw();
    Key k = read_key();
    if (k == key::Left || k == key::BackTab) {
      current_ = next_shown(current_, -1);
    } else if (k == key::Right || k == key::of(' ') || k == key::Tab) {
      current_ = next_shown(current_, 1);
    } else if (k == key::Return) {
      choose(current_);
    } else if (k == key::Interrupt && nested) {
      break;
    } else if (k == key::Help) {
      note(options_[size_t(current_)].help);
    } else if (k.is_printable() && std::isalnum(static_cast<unsigned char>(k.ch()))) {
      auto starts = [&](int i) {
        const Option& o = options_[size_t(i)];
        return o.shown && !o.name.empty() &&
               std::tolower(static_cast<unsigned char>(o.name[0])) ==
                   std::tolower(static_cast<unsigned char>(k.ch()));
      };
      // The shown options with that letter, from the one after the current.
      int count = 0, first = -1;
      int n = int(options_.size());
      for (int s = 1; s <= n; ++s) {
        int i = (current_ + s) % n;
        if (!starts(i)) continue;
        if (count++ == 0) first = i;
      }
      if (count == 1)
        choose(first);
      else if (count > 1)
        current_ = first;
      else
        beep();
    } else {
      beep();
    }
  }
  display_at("", options().menu_line, 1);
  display_at("", options().menu_line + 1, 1);
}

}  // namespace rt
