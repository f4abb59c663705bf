// Ring menus: the menu line and its help line, moving and choosing, first
// letters, hidden options, the next option, and a confirmation inside an
// action.
#include "screen/menu.h"

#include <gtest/gtest.h>

#include "error/check.h"
#include "screen/screen_fixture.h"

namespace rt {
namespace {

class MenuTest : public testing::ScreenTest {
 protected:
  MenuTest() {
    menu.option("Find", "Find a record", [&] {
      log.push_back("find");
      menu.show({"Next", "Previous", "Change", "Delete"});
      menu.next_option("Next");
    });
    menu.option("Next", "Display the next record", [&] { log.push_back("next"); });
    menu.option("Previous", "Display the previous record", [&] { log.push_back("previous"); });
    menu.option("Add", "Add a new record", [&] { log.push_back("add"); });
    menu.option("Change", "Change current record", [&] {
      log.push_back("change");
      menu.hide({"Previous"});
    });
    menu.option("Delete", "Delete current record",
                [&] { log.push_back(confirm() ? "deleted" : "kept"); });
    menu.option("Exit", "Exit program", [&] { menu.exit(); });
    menu.hide({"Next", "Previous", "Change", "Delete"});
  }

  bool confirm() {
    bool yes = false;
    Menu c("Are you sure you want to delete this?");
    c.option("Yes", "", [&] {
      yes = true;
      c.exit();
    });
    c.option("No", "", [&] { c.exit(); });
    c.next_option("No");
    c.run();
    return yes;
  }

  // The menu line with the reverse-video option in brackets.
  std::string marked(int line) const {
    std::string out;
    bool in = false;
    for (int c = 1; c <= 80; ++c) {
      bool r = vt.reverse(line, c);
      if (r != in) out += r ? '<' : '>';
      in = r;
      out += vt.text(line, c, 1);
    }
    return rtrim_blanks(out);
  }

  Menu menu{"Codes"};
  std::vector<std::string> log;
  using Log = std::vector<std::string>;
};

TEST_F(MenuTest, MenuLineHelpLineAndHiddenOptions) {
  vt.check([&] {
    EXPECT_EQ(marked(2), "Codes: <Find>  Add  Exit");
    EXPECT_EQ(vt.line(3), "Find a record");
  });
  vt.press(key::Right);
  vt.check([&] {
    EXPECT_EQ(marked(2), "Codes: Find  <Add>  Exit");
    EXPECT_EQ(vt.line(3), "Add a new record");
  });
  vt.keys("Space Space");  // round the ring to Find
  vt.check([&] { EXPECT_EQ(marked(2), "Codes: <Find>  Add  Exit"); });
  vt.press(key::Left);
  vt.check([&] { EXPECT_EQ(marked(2), "Codes: Find  Add  <Exit>"); });
  vt.keys("n c d");  // hidden options cannot be chosen
  vt.press(key::Return);
  menu.run();
  EXPECT_EQ(log, Log{});
  EXPECT_EQ(vt.beeps(), 3);
  refresh();
  EXPECT_EQ(vt.line(2), "");  // the menu takes its lines away when it ends
}

TEST_F(MenuTest, ShownOptionsAndTheNextCurrentOneAfterAnAction) {
  vt.press(key::Return);  // Find
  vt.check([&] {
    EXPECT_EQ(marked(2), "Codes: Find  <Next>  Previous  Add  Change  Delete  Exit");
    EXPECT_EQ(vt.line(3), "Display the next record");
  });
  vt.keys("c");  // Change hides Previous
  vt.check([&] { EXPECT_EQ(marked(2), "Codes: Find  Next  Add  <Change>  Delete  Exit"); });
  vt.keys("p Left Left Return e");
  menu.run();
  EXPECT_EQ(log, (Log{"find", "change", "next"}));
  EXPECT_FALSE(menu.shown("Previous"));
  EXPECT_TRUE(menu.shown("Delete"));
}

TEST_F(MenuTest, FirstLettersChooseAtOnceOnlyWhenUnique) {
  Menu m("Output");
  m.option("Print", "Send it to the printer", [&] { log.push_back("print"); });
  m.option("Preview", "Show it on the screen", [&] { log.push_back("preview"); });
  m.option("Save", "Keep it in a file", [&] { log.push_back("save"); });
  m.option("Exit", "Leave", [&] { m.exit(); });
  vt.keys("P");  // two options start with P: move to the next of them
  vt.check([&] { EXPECT_EQ(m.current(), "Preview"); });
  vt.keys("p");
  vt.check([&] { EXPECT_EQ(m.current(), "Print"); });
  vt.keys("s x Return");  // s chooses Save; x is no option's letter
  vt.check([&] { EXPECT_EQ(m.current(), "Save"); });
  vt.keys("e");
  m.run();
  EXPECT_EQ(log, (Log{"save", "save"}));
}

TEST_F(MenuTest, ConfirmationInsideAnActionWithNoCurrent) {
  menu.show({"Delete"});
  vt.keys("d");
  vt.check([&] {
    EXPECT_EQ(marked(2), "Are you sure you want to delete this?: Yes  <No>");
    EXPECT_EQ(vt.line(3), "");
  });
  vt.press(key::Return);  // the default keeps the record
  vt.check([&] { EXPECT_EQ(marked(2), "Codes: Find  Add  <Delete>  Exit"); });
  vt.keys("d y");
  vt.keys("d C-c");  // leaving the confirmation otherwise keeps it too
  vt.keys("C-c");    // the top menu stays on the interrupt key
  vt.keys("e");
  menu.run();
  EXPECT_EQ(log, (Log{"kept", "deleted", "kept"}));
}

// An action that meets a database that cannot be reached, in a program going
// on without it, ends there: the windows it opened close, the database's
// message stands on the error line, and the user may choose again or leave.
TEST_F(MenuTest, AnActionEndedByADatabaseThatCannotBeReachedLeavesTheMenuGoingOn) {
  struct GoingOn {
    GoingOn() { going_on_without_database(true); }
    ~GoingOn() { going_on_without_database(false); }
  } going_on;
  int tries = 0;
  menu.option("Reach", "Reach the database", [&] {
    ++tries;
    open_window("w1", 1, 1, 24, 80);
    display_at("half done", 5, 1);
    status = sqlca.sqlcode = err::kConnect;
    sqlca.sqlerrm = "The database cannot be reached: connection refused";
    error_check();
    log.push_back("not reached");
  });
  vt.keys("r");
  vt.check([&] {
    EXPECT_EQ(current_window_name(), "screen") << "the action's window is closed";
    EXPECT_EQ(vt.line(24), "The database cannot be reached: connection refused");
    EXPECT_EQ(vt.line(5), "");
    EXPECT_EQ(marked(2), "Codes: Find  Add  Exit  <Reach>");
  });
  vt.keys("r e");  // again, then Exit
  menu.run();
  EXPECT_EQ(tries, 2);
  EXPECT_EQ(log, Log{});
}

TEST_F(MenuTest, OptionsThatDoNotFitArePaged) {
  Menu m("Many");
  for (const char* name : {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot", "Golf", "Hotel",
                           "India", "Juliett", "Kilo", "Lima", "Mike", "November"})
    m.option(name, std::string(name) + " help", [&m] { m.exit(); });
  m.next_option("November");
  vt.check([&] {
    EXPECT_EQ(marked(2).substr(0, 10), "Many: ... ");
    EXPECT_NE(marked(2).find("<November>"), std::string::npos);
    EXPECT_EQ(vt.line(3), "November help");
  });
  vt.press(key::Return);
  m.run();
}

}  // namespace
}  // namespace rt
