// Ring menus: a title and options on the menu line, the current option's
// help on the line below.
//
//   rt::Menu m("Codes");
//   m.option("Find", "Find a record", [&] { find(); });
//   m.option("Exit", "Exit program", [&] { m.exit(); });
//   m.hide({"Next", "Previous"});
//   m.run();
//
// The line reads "Codes: Find  Next  Exit" with the current option in
// reverse video. Left, Right and Space move; Return chooses; typing an
// option's first letter chooses it at once when no other shown option starts
// with that letter, and moves to the next one that does otherwise. After an
// action the menu is drawn again. A menu run from another menu's action (a
// confirmation) also ends on the interrupt key; the outer menu is drawn again
// when it returns.
//
// An action that meets a database that cannot be reached, in a program going
// on without it (rt::going_on_without_database, error/status.h), ends there:
// the windows it opened are closed, the database's message stands on the
// error line, and the menu goes on, so that the user can try again or leave.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

class Menu {
 public:
  explicit Menu(std::string title);

  Menu& option(std::string name, std::string help, std::function<void()> action);
  void hide(std::initializer_list<std::string_view> names);
  void show(std::initializer_list<std::string_view> names);
  // The option that is current when the menu is next drawn.
  void next_option(std::string_view name);
  // Leaves the menu once the running action returns.
  void exit();
  void run();

  // For tests and for drawing.
  std::string current() const;
  bool shown(std::string_view name) const;

 private:
  struct Option {
    std::string name;
    std::string help;
    std::function<void()> action;
    bool shown = true;
  };

  int find(std::string_view name) const;  // the error check when unknown
  int next_shown(int from, int step) const;
  void draw() const;

  std::string title_;
  std::vector<Option> options_;
  int current_ = 0;
  bool exit_ = false;
};

}  // namespace rt
