// Input: the course of its events, skipping, wrap, accept and interrupt,
// refused values, field attributes, starting values, lookup keys, and the
// field editor's keys.
#include "screen/input.h"

#include <gtest/gtest.h>

#include "screen/field_edit.h"
#include "screen/screen_fixture.h"

namespace rt {
namespace {

// Drives an Input over the entry form with a scripted terminal and compares what the blocks, the
// variables and the screen show. A test first queues keys, resizes and checks on vt, then calls
// run(), which plays the queue in order. A vt.check body therefore runs in the middle of run(),
// once the keys before it have been handled, while plain expectations after run() see the final
// state. The blocks built by logged() add to one shared log, so its order is the order of the
// events. The FieldEditorTest cases further down need no form: they hand keys and a string
// straight to the field editor.
class InputTest : public testing::ScreenTest {
 protected:
  // GoogleTest builds a new fixture for each TEST_F, so every test starts with the form shown, its
  // own e and an empty log.
  InputTest() { show_entry(); }

  // An input over code, pump and price whose every block writes to the log,
  // with the variable's value where the block can see it.
  Input logged(FieldStart start = WithDefaults) {
    // The blocks reach e and log through the fixture, not through the local in, so they stay valid
    // after the Input is returned. A test may register a block again for the same event: the new
    // one then replaces the one set here, which is why such tests push the log line themselves.
    Input in(into(e.code, e.pump, e.price), fields("code", "pump", "price"), start);
    in.before_input([&](InputCtl&) { log.push_back("before input"); });
    in.before_field("code", [&](InputCtl&) { log.push_back("before code"); });
    in.after_field("code", [&](InputCtl&) { log.push_back("after code " + e.code.clipped()); });
    in.before_field("pump", [&](InputCtl&) { log.push_back("before pump"); });
    in.after_field("pump", [&](InputCtl&) { log.push_back("after pump " + e.pump.to_text()); });
    in.before_field("price", [&](InputCtl&) { log.push_back("before price"); });
    in.after_field("price", [&](InputCtl&) { log.push_back("after price " + e.price.to_text()); });
    in.after_input([&](InputCtl&) { log.push_back("after input"); });
    return in;
  }

  // The variables bound to the form. The blocks read them directly, so an "after" entry in the log
  // proves that the typed text had already been converted and stored when the block ran.
  testing::Entry e;
  std::vector<std::string> log;
  using Log = std::vector<std::string>;
};

// Three ways of leaving a field are used in turn: Return, Tab and Escape. Escape in price still
// runs that field's after block before the after-input block. The typed b05 is logged as B05, and
// 3.29 as 3.2900, since price keeps four decimals.
TEST_F(InputTest, BlocksRunInCourseAndSeeTheValueOfTheFieldJustLeft) {
  Input in = logged();
  vt.type("b05");
  vt.press(key::Return);
  vt.type("12");
  vt.press(key::Tab);
  vt.type("3.29");
  vt.press(key::Escape);
  in.run();
  EXPECT_EQ(log, (Log{"before input", "before code", "after code B05", "before pump",
                      "after pump 12", "before price", "after price 3.2900", "after input"}));
  // 32900 with four decimals is 3.2900, the same value as the typed 3.29.
  EXPECT_EQ(e.price.get(), Number::from_parts(32900, 4));
  EXPECT_EQ(shown("price"), "     3.2900");  // shown again as its type writes it
  EXPECT_EQ(vt.keys_left(), 0);
}

// The same next_field() call must work both ways. Going down from code it passes pump and lands on
// price; after Up from price it passes pump again and lands on code. No "after pump" is logged,
// because the cursor never rested in that field.
TEST_F(InputTest, NextFieldFromBeforeFieldSkipsInTheDirectionOfTravel) {
  Input in = logged();
  in.before_field("pump", [&](InputCtl& ctl) {
    log.push_back("before pump");
    return ctl.next_field();
  });
  vt.type("a");
  vt.press(key::Return);
  vt.check([&] { EXPECT_EQ(cursor_field(), "price"); });
  vt.press(key::Up);
  vt.check([&] { EXPECT_EQ(cursor_field(), "code"); });
  vt.press(key::Escape);
  in.run();
  EXPECT_EQ(log,
            (Log{"before input", "before code", "after code A", "before pump", "before price",
                 "after price ", "before pump", "before code", "after code A", "after input"}));
}

// Three Returns go from code through pump and price and then past the last field, so only the
// third one depends on the option.
TEST_F(InputTest, InputWrapDecidesWhatMovingOnFromTheLastFieldDoes) {
  {
    SCOPED_TRACE("wrap on: back to the first field, only accept ends");
    options().input_wrap = true;
    Input in = logged();
    vt.press(key::Return, 3);
    vt.check([&] { EXPECT_EQ(cursor_field(), "code"); });
    vt.press(key::Escape);
    in.run();
    EXPECT_EQ(log,
              (Log{"before input", "before code", "after code ", "before pump", "after pump ",
                   "before price", "after price ", "before code", "after code ", "after input"}));
  }
  // Both halves share the fixture's log, so without this the second comparison would also hold the
  // entries of the first.
  log.clear();
  {
    SCOPED_TRACE("wrap off: moving on from the last field ends as an accept");
    options().input_wrap = false;
    Input in = logged();
    vt.press(key::Return, 3);
    in.run();
    EXPECT_EQ(log, (Log{"before input", "before code", "after code ", "before pump", "after pump ",
                        "before price", "after price ", "after input"}));
    EXPECT_EQ(vt.keys_left(), 0);
  }
}

// The two keys differ in one block only: accept runs the after-field block of pump, the interrupt
// leaves it out. The after-input block runs for both, and only the interrupt sets int_flag.
TEST_F(InputTest, AcceptAndInterruptBothRunAfterInput) {
  struct Case {
    Key key;
    int int_flag;
    Log log;
  } cases[] = {
      {key::Escape,
       0,
       {"before input", "before code", "after code A", "before pump", "after pump 7",
        "after input"}},
      {key::Interrupt,
       1,
       {"before input", "before code", "after code A", "before pump", "after input"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(key_name(c.key));
    log.clear();
    // All cases run in one fixture, so what the previous one left must be undone. The flag would
    // otherwise still be 1 after an interrupt, and a pump still holding 7 would satisfy the last
    // expectation without anything being stored.
    int_flag = 0;
    e.pump = 0;
    Input in = logged();
    vt.type("a");
    vt.press(key::Return);
    vt.type("7");
    vt.press(c.key);
    in.run();
    EXPECT_EQ(log, c.log);
    EXPECT_EQ(int_flag, c.int_flag);
    EXPECT_EQ(e.pump.get(), 7);  // the current field's value is taken either way
  }
}

// Escape in code leaves pump NULL, so the after-input block sends the cursor there and the same
// run() goes on. The second Escape finds 5 in pump, the block asks for nothing, and the input
// ends. That is why "after input" stands twice in the log.
TEST_F(InputTest, GoToFromAfterInputResumesTheInput) {
  e.pump.set_null();
  Input in = logged();
  in.after_input([&](InputCtl& ctl) {
    log.push_back("after input");
    if (e.pump.is_null()) {
      error("Required entry");
      ctl.go_to("pump");
    }
  });
  vt.press(key::Escape);
  vt.check([&] {
    EXPECT_EQ(cursor_field(), "pump");
    EXPECT_EQ(vt.line(24), "Required entry");
  });
  vt.type("5");
  vt.press(key::Escape);
  in.run();
  EXPECT_EQ(log, (Log{"before input", "before code", "after code ", "after input", "before pump",
                      "after pump 5", "after input"}));
}

// go_to in an after-field block cancels the accept that caused it: no "after input" is logged
// between the two visits to code. Returning to the same field counts as entering it anew, so
// "before code" runs a second time.
TEST_F(InputTest, AcceptCarriesOnWhenTheAfterFieldBlockSendsTheCursorBack) {
  Input in = logged();
  in.after_field("code", [&](InputCtl& ctl) {
    log.push_back("after code " + e.code.clipped());
    if (e.code == "BAD") {
      error("Invalid value");
      ctl.go_to("code");
    }
  });
  vt.type("BAD");
  vt.press(key::Escape);
  vt.check([&] {
    EXPECT_EQ(cursor_field(), "code");
    EXPECT_EQ(vt.line(24), "Invalid value");
  });
  vt.type("OK");  // typed first in the field again: replaces the old text
  vt.press(key::Escape);
  in.run();
  EXPECT_EQ(log, (Log{"before input", "before code", "after code BAD", "before code",
                      "after code OK", "after input"}));
  EXPECT_EQ(e.code.clipped(), "OK");
}

// exit_input() leaves out everything that would still follow: neither an after block for pump nor
// the after-input block is logged. Compare accept and interrupt, which both run the latter.
TEST_F(InputTest, ExitInputEndsAtOnce) {
  Input in = logged();
  in.before_field("pump", [&](InputCtl& ctl) {
    log.push_back("before pump");
    ctl.exit_input();
  });
  vt.press(key::Return);
  in.run();
  EXPECT_EQ(log, (Log{"before input", "before code", "after code ", "before pump"}));
}

// Each case binds one variable to one field and tries to leave with text its type can't hold.
// 2/30/2026 has the right form but names no day; 32768 is one above the largest 16-bit integer;
// 12345.5 has five digits before the point where a decimal of 8 digits with 4 decimals has room
// for four.
TEST_F(InputTest, RefusedValueKeepsTheCursorInTheField) {
  struct Case {
    const char* field;
    Value* var;
    const char* typed;
    const char* says;
  } cases[] = {
      {"begdate", &e.begdate, "13/45/2026", "Invalid date: enter it as mm/dd/yyyy"},
      {"begdate", &e.begdate, "2/30/2026", "Invalid date: enter it as mm/dd/yyyy"},
      {"pump", &e.pump, "40000", "Value out of range for this field"},
      {"pump", &e.pump, "32768", "Value out of range for this field"},
      {"pump", &e.pump, "12a", "Enter a whole number in this field"},
      {"pump", &e.pump, "1.5", "Enter a whole number in this field"},
      {"price", &e.price, "12345.5", "Value out of range for this field"},
      {"price", &e.price, "1,5", "Enter a number in this field"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.typed);
    // Kept as text because the cases cover different types. Compared after the run, it proves that
    // a refused value never reaches the variable.
    const std::string before = c.var->to_text();
    Input in(into(*c.var), c.field);
    vt.type(c.typed);
    vt.press(key::Return);
    vt.check([&] {
      EXPECT_EQ(vt.line(24), c.says);
      EXPECT_EQ(cursor_field(), c.field);
    });
    vt.press(key::Escape);  // refused again
    vt.check([&] { EXPECT_EQ(vt.line(24), c.says); });
    // Return and Escape are both refused, so the interrupt is what gets out of the field while the
    // bad text is still in it.
    vt.press(key::Interrupt);
    in.run();
    EXPECT_EQ(c.var->to_text(), before);
    int_flag = 0;
  }
}

// Here the whole record is bound to the screen record "sr", and the keys walk through its fields
// in order. The second date, 1/31/26, has only seven characters, so it needs Return to move on;
// its two-digit year is read as 2026 and the field is rewritten as 01/31/2026.
TEST_F(InputTest, AutonextUpshiftAndComments) {
  Input in(into(e), "sr");
  vt.type("/tmp/blender");
  vt.press(key::Return);
  vt.check([&] { EXPECT_EQ(vt.line(23), "Enter the starting date range"); });
  vt.type("12/01/2026");  // the tenth character moves on by itself
  vt.check([&] {
    EXPECT_EQ(cursor_field(), "enddate");
    EXPECT_EQ(vt.line(23), "Enter the ending date range");
  });
  vt.type("1/31/26");
  vt.press(key::Return);
  vt.type("b05x");
  vt.check([&] {
    EXPECT_EQ(shown("code"), "B05X      ");
    EXPECT_TRUE(vt.reverse(at("code").line, at("code").col));  // the field being entered
    EXPECT_FALSE(vt.reverse(at("pump").line, at("pump").col));
  });
  vt.press(key::Escape);
  in.run();
  EXPECT_EQ(e.path.clipped(), "/tmp/blender");
  EXPECT_EQ(e.begdate.get(), *CalendarDate::from_ymd(2026, 12, 1));
  EXPECT_EQ(e.enddate.get(), *CalendarDate::from_ymd(2026, 1, 31));
  EXPECT_EQ(e.code.clipped(), "B05X");
  EXPECT_EQ(shown("enddate"), "01/31/2026");
  refresh();
  EXPECT_EQ(vt.line(23), "");  // no comment once the input is over
  EXPECT_FALSE(vt.reverse(at("code").line, at("code").col));
}

// Shows both ways typing can start on a value already in the field. In code, Right puts the cursor
// on the 2 of B20, so 5 gives B50. In pump, 7 is the first key and replaces 12. Price is never
// entered and keeps its value.
TEST_F(InputTest, WithoutDefaultsFieldsStartWithTheVariables) {
  e.code = "B20";
  e.pump = 12;
  // 3299 with three decimals is 3.299; the variable holds four decimals, so the field shows
  // 3.2990.
  e.price = Decimal<8, 4>(Number::from_parts(3299, 3));
  Input in(into(e.code, e.pump, e.price), fields("code", "pump", "price"), WithoutDefaults);
  vt.check([&] {
    EXPECT_EQ(shown("code"), "B20       ");
    EXPECT_EQ(shown("pump"), "   12");
    EXPECT_EQ(shown("price"), "     3.2990");
  });
  vt.press(key::Right);
  vt.type("5");  // after a cursor key, typing overwrites in place
  vt.press(key::Return);
  vt.type("7");  // the first key typed replaces the old value
  vt.press(key::Escape);
  in.run();
  EXPECT_EQ(e.code.clipped(), "B50");
  EXPECT_EQ(e.pump.get(), 7);
  EXPECT_EQ(e.price.get(), Number::from_parts(32990, 4));
}

// Leaving out the third argument gives WithDefaults. The blank fields are only a display at first:
// a variable changes when its field is left, so code becomes NULL on accept while pump, which the
// cursor never reached, still holds 12.
TEST_F(InputTest, WithDefaultsFieldsStartEmpty) {
  e.code = "B20";
  e.pump = 12;
  Input in(into(e.code, e.pump, e.price), fields("code", "pump", "price"));
  vt.check([&] {
    EXPECT_EQ(shown("code"), std::string(10, ' '));
    EXPECT_EQ(shown("pump"), "     ");
  });
  vt.press(key::Escape);
  in.run();
  EXPECT_TRUE(e.code.is_null());  // left empty: NULL
  EXPECT_EQ(e.pump.get(), 12);    // never entered: as it was
}

TEST_F(InputTest, LookupKeyDisplaysIntoTheFieldBeingEntered) {
  Input in(into(e.code, e.pump, e.price), fields("code", "pump", "price"));
  // One block serves both keys. The script presses F4 in code, which opens the list, and Control-F
  // in pump, where infield("code") is false and only the log line and the option take effect.
  in.on_key({key::F4, key::ctrl('f')}, [&](InputCtl& ctl) {
    log.push_back("lookup in " + ctl.field());
    if (ctl.infield("code")) {
      open_window("list", 5, 40, 10, 30);  // a lookup list over the form
      display_at("D20  Dyed B20", 1, 1);
      // Takes its key from the same script as the input. The first Return queued below is used up
      // here and doesn't move the cursor out of code; the second one does.
      read_key();
      close_window("list");
      e.code = "D20";
      // Assigning the variable doesn't by itself stand for showing it: this puts D20 in the field
      // in place of the typed x, and leaving the field then stores D20.
      display_to("code", e.code);
    }
    options().input_wrap = true;
  });
  vt.type("x");
  vt.press(key::F4);
  vt.check([&] {
    EXPECT_EQ(vt.text(5, 40, 13), "D20  Dyed B20");
    EXPECT_EQ(vt.line(23), "");  // the field's comment is not the list's
  });
  vt.press(key::Return);  // chosen in the list
  vt.check([&] {
    EXPECT_EQ(shown("code"), "D20       ");
    EXPECT_EQ(cursor_field(), "code");
    EXPECT_EQ(vt.line(23), "Enter your product code");
    EXPECT_EQ(vt.text(5, 40, 13), std::string(13, ' '));  // the list has gone
  });
  vt.press(key::Return);
  vt.keys("C-f Escape");
  in.run();
  EXPECT_EQ(log, (Log{"lookup in code", "lookup in pump"}));
  EXPECT_EQ(e.code.clipped(), "D20");
  EXPECT_TRUE(e.pump.is_null());
  // The option was set by a block while the input ran, and the setting outlasts the run.
  EXPECT_TRUE(options().input_wrap);
}

// The field takes two characters, the variable one. The value is cut to Y without a refusal, while
// the screen goes on showing YN.
TEST_F(InputTest, AFieldWiderThanItsVariableHandsOverWhatFits) {
  Char<1> blend;
  Input in(into(blend), "code");
  vt.type("YN");
  vt.press(key::Escape);
  in.run();
  EXPECT_EQ(blend.str(), "Y");
  EXPECT_EQ(shown("code"), "YN        ");
}

// Three mismatches: two fields for one variable, a name the form doesn't have, and a block for a
// field outside this input. In the last case registering the block must succeed, as it stands
// outside the expectation; the fault comes from run().
TEST_F(InputTest, BindingsThatDoNotMatchTheFieldsAreFaults) {
  EXPECT_THROW(Input(into(e.code), fields("code", "pump")).run(), FaultException);
  EXPECT_THROW(Input(into(e.code), "nosuch").run(), FaultException);
  Input in(into(e.code), "code");
  in.after_field("pump", [](InputCtl&) {});
  EXPECT_THROW(in.run(), FaultException);
}

// No accept or interrupt follows the text, so the input asks for a key that isn't there. The
// exception makes such a script fail instead of hanging the test.
TEST_F(InputTest, WaitingForAKeyPastTheScriptFailsAtOnce) {
  Input in(into(e.code), "code");
  vt.type("ab");
  EXPECT_THROW(in.run(), ScriptExhausted);
}

// A terminal made too small shows one line asking for room and takes no key
// but the interrupt; made large again, the entry goes on where it was.
TEST_F(InputTest, AnEntryWaitsWhileTheTerminalIsTooSmall) {
  const std::string ask = "Make the window at least 24 lines by 80 columns (it is 20 by 70)";
  Input in(into(e.code, e.pump), fields("code", "pump"));
  vt.type("b0");
  vt.resize(20, 70);
  int beeps = 0;
  vt.check([&] {
    // dump() ends every line with a newline, so the request and 19 empty lines make up the 20
    // lines of the terminal.
    EXPECT_EQ(vt.dump(), ask + "\n" + std::string(19, '\n'));
    EXPECT_EQ(vt.cursor().line, 1);
    EXPECT_EQ(vt.cursor().col, int(ask.size()) + 1);
    // Read inside the check because the count is wanted at this point of the script. The next
    // check expects exactly three more, one for each key not taken.
    beeps = vt.beeps();
  });
  vt.keys("x Return Escape");  // not taken
  vt.check([&] {
    EXPECT_EQ(vt.beeps(), beeps + 3);
    EXPECT_EQ(vt.line(1), ask);
  });
  vt.resize(30, 100);  // larger than needed will do
  vt.check([&] {
    EXPECT_EQ(shown("code"), "B0        ") << "the entry as it was";
    EXPECT_EQ(vt.cursor().line, at("code").line);
    EXPECT_EQ(vt.cursor().col, at("code").col + 2);
    EXPECT_EQ(vt.line(23), "Enter your product code");
  });
  vt.type("5");
  vt.press(key::Return);
  vt.resize(23, 80);  // one line short: the interrupt key is still taken
  vt.press(key::Interrupt);
  in.run();
  EXPECT_EQ(e.code.clipped(), "B05");
  EXPECT_EQ(int_flag, 1);
  EXPECT_EQ(vt.keys_left(), 0);
  EXPECT_EQ(vt.line(1), "Make the window at least 24 lines by 80 columns (it is 23 by 80)");
}

// A terminal too narrow for the request's one line gets it on as many lines
// as it needs, cut at blanks; the cursor follows its last character.
TEST_F(InputTest, TheRequestForRoomWrapsToTheTerminalsWidth) {
  // The request with "(it is 20 by 64)" is 64 characters long, so it just fits 64 columns, and at
  // 63 its last word moves to a second line. A word longer than the line is split: at 6 columns
  // "columns" becomes "column" and "s", at 4 "window" begins with "wind".
  struct Case {
    int lines, columns;
    std::vector<std::string> shown;
  } cases[] = {
      {20, 70, {"Make the window at least 24 lines by 80 columns (it is 20 by 70)"}},
      {20, 64, {"Make the window at least 24 lines by 80 columns (it is 20 by 64)"}},
      {20, 63, {"Make the window at least 24 lines by 80 columns (it is 20 by", "63)"}},
      {24, 20, {"Make the window at", "least 24 lines by 80", "columns (it is 24 by", "20)"}},
      {10, 6, {"Make", "the", "window", "at", "least", "24", "lines", "by 80", "column", "s (it"}},
      {3, 4, {"Make", "the", "wind"}},  // what does not fit is cut
  };
  Input in(into(e.code), "code");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lines) + " by " + std::to_string(c.columns));
    vt.resize(c.lines, c.columns);
    // These checks run only in run(), after the loop has ended. Capturing c by reference works
    // because it names an element of cases, which lives until the end of the test; a variable
    // local to the loop body would be gone by then.
    vt.check([&] {
      std::string want;
      for (int i = 0; i < c.lines; ++i)
        want += (size_t(i) < c.shown.size() ? c.shown[size_t(i)] : "") + "\n";
      EXPECT_EQ(vt.dump(), want);
      EXPECT_EQ(vt.cursor().line, int(c.shown.size()));
      // The cursor stands one past the last character unless the line is full: 64 characters on 64
      // columns leave it at column 64, not 65.
      EXPECT_EQ(vt.cursor().col, std::min(int(c.shown.back().size()) + 1, c.columns));
    });
  }
  vt.resize(24, 80);
  vt.press(key::Interrupt);
  in.run();
}

// Positions count from 0. In character mode typing overwrites, and in a full field End rests on
// the last character instead of after it. So End then Backspace on ABCDE removes the D and gives
// ABCE.
TEST(FieldEditorTest, EditingKeys) {
  struct Case {
    const char* start;
    std::vector<Key> keys;
    const char* text;
    int cursor;
  } cases[] = {
      {"ABCDE", {key::of('x')}, "x", 1},  // first key replaces
      {"ABCDE", {key::Right, key::of('x')}, "AxCDE", 2},
      {"ABCDE", {key::End, key::Left, key::of('x')}, "ABCxE", 4},
      {"ABCDE", {key::Home, key::Delete}, "BCDE", 0},
      {"ABCDE", {key::End, key::Backspace}, "ABCE", 3},
      {"ABCDE", {key::Backspace}, "ABCDE", 0},
      {"AB", {key::End, key::Right, key::Right, key::of('c')}, "ABc", 3},
      {"",
       {key::of('1'), key::of('2'), key::of('3'), key::of('4'), key::of('5'), key::of('6')},
       "12345",
       4},  // full: the cursor rests on the last position, more is refused
      {"12345", {key::End, key::Backspace}, "1235", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " -> " + c.text);
    VirtualTerminal vt;  // the editor beeps when a full field refuses a key
    ScreenSession session(vt);
    detail::FieldEditor ed(5, 5, false, false);
    std::string text = c.start;
    // handle() edits the caller's string in place. NotMine would mean the editor left the key to
    // someone else, so each key in the table must be one it takes.
    for (Key k : c.keys) EXPECT_NE(ed.handle(k, text), detail::FieldEditor::Outcome::NotMine);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(ed.position(text), c.cursor);
  }
}

// Numbers and dates: edited as the value, not as the blanks that right-align
// it on the screen.
TEST(FieldEditorTest, NumbersAreEditedAsTheirValue) {
  const Key k7 = key::of('7'), k1 = key::of('1'), blank = key::of(' ');
  struct Case {
    const char* start;  // as the field shows it
    int width;
    std::vector<Key> keys;
    const char* text;
    int cursor;
    int beeps;
  } cases[] = {
      {"     2.8590", 11, {k7}, "7", 1, 0},                    // the first key typed replaces
      {"     2.8590", 11, {key::Right, k7}, "27.8590", 2, 0},  // typing inserts
      {"     2.8590", 11, {key::End}, "2.8590", 6, 0},         // after the last character
      {"     2.8590", 11, {key::End, key::Backspace, k1}, "2.8591", 6, 0},
      {"     2.8590", 11, {key::End, key::Home, k1}, "12.8590", 1, 0},
      {"     2.8590", 11, {key::Delete}, ".8590", 0, 0},
      {"     2.8590", 11, {key::Right, key::Backspace}, ".8590", 0, 0},
      {"     2.8590", 11, {key::End, key::Left, key::Left, key::Delete}, "2.850", 4, 0},
      {"    12", 6, {blank, k7}, "7", 1, 1},  // a leading blank is refused
      {"    12", 6, {key::End, key::Backspace, key::Backspace, blank}, "", 0, 1},
      {"    12", 6, {key::End, blank}, "12 ", 3, 0},      // not leading: the type check refuses it
      {"  1 2", 5, {key::Home, key::Delete}, "2", 0, 0},  // no blank left leading
      // A full field has no room to insert: typing goes over, past the end beeps.
      {"12345", 5, {key::Home, k7}, "72345", 1, 0},
      {"12345", 5, {key::End, k7}, "12345", 4, 1},
      {"12345", 5, {key::End, key::Backspace, k7}, "12347", 4, 0},
      {"13/45/2026", 10, {key::Home, k1, k1}, "11/45/2026", 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("[") + c.start + "] -> " + c.text);
    // A new terminal for each case starts the beep count at zero, so the expected number belongs
    // to that case alone.
    VirtualTerminal vt;
    ScreenSession session(vt);
    detail::FieldEditor ed(c.width, c.width, false, false, detail::Editing::Number);
    std::string text = c.start;
    for (Key k : c.keys) EXPECT_NE(ed.handle(k, text), detail::FieldEditor::Outcome::NotMine);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(ed.position(text), c.cursor);
    EXPECT_EQ(vt.beeps(), c.beeps);
  }
}

// Nothing tells the editor that the string was changed from outside; it has to notice from the
// text passed to the next call. Otherwise the cursor position left from 123 would be applied to
// the new value and the 6 would be added to it.
TEST(FieldEditorTest, TextDisplayedByTheProgramStartsTheEditingAfresh) {
  for (auto editing : {detail::Editing::Characters, detail::Editing::Number}) {
    detail::FieldEditor ed(6, 6, false, false, editing);
    std::string text = "12";
    ed.handle(key::End, text);
    ed.handle(key::of('3'), text);
    EXPECT_EQ(text, "123");
    text = "    45";  // a lookup list filled the field
    EXPECT_EQ(ed.position(text), 0);
    ed.handle(key::of('6'), text);
    EXPECT_EQ(text, "6") << "the first key typed replaces the value shown";
  }
}

// Blanks on both sides are dropped before padding, an empty text becomes all blanks, and a text
// longer than the width comes back whole, not cut.
TEST(FieldEditorTest, AlignRight) {
  EXPECT_EQ(detail::align_right("2.859", 11), "      2.859");
  EXPECT_EQ(detail::align_right(" 12a  ", 5), "  12a");
  EXPECT_EQ(detail::align_right("", 3), "   ");
  EXPECT_EQ(detail::align_right("123456", 5), "123456");
  EXPECT_EQ(detail::editing_for(TypeInfo::date()), detail::Editing::Number);
  EXPECT_EQ(detail::editing_for(TypeInfo::decimal(8, 4)), detail::Editing::Number);
  EXPECT_EQ(detail::editing_for(TypeInfo::char_(5)), detail::Editing::Characters);
}

// Follows one field through its two forms: right-aligned while untouched or left, left-aligned
// from the first editing key on. The switch moves the digits under the cursor, so the column is
// checked as well as the text.
TEST_F(InputTest, ANumberIsEditedInPlaceAndShownRightAlignedOnceLeft) {
  e.price = Decimal<8, 4>(Number::from_parts(28590, 4));
  Input in(into(e.code, e.price), fields("code", "price"), WithoutDefaults);
  const CursorPos p = at("price");
  vt.press(key::Return);
  vt.check([&] {
    EXPECT_EQ(shown("price"), "     2.8590") << "as stored, until a key edits it";
    EXPECT_EQ(vt.cursor().col, p.col);
  });
  vt.press(key::End);
  vt.check([&] {
    EXPECT_EQ(shown("price"), "2.8590     ");
    EXPECT_EQ(vt.cursor().col, p.col + 6) << "after the last digit";
  });
  vt.press(key::Backspace);
  vt.type("1");
  vt.check([&] { EXPECT_EQ(shown("price"), "2.8591     "); });
  vt.press(key::Up);
  vt.check([&] {
    EXPECT_EQ(shown("price"), "     2.8591") << "right-aligned again";
    EXPECT_EQ(cursor_field(), "code");
  });
  vt.press(key::Down);
  vt.check([&] { EXPECT_EQ(shown("price"), "     2.8591"); });
  // Re-entering the field started the editing afresh, so Right goes from before the 2 to after it,
  // and 7 is inserted there: 2.8591 becomes 27.8591.
  vt.press(key::Right);
  vt.type("7");
  vt.check([&] { EXPECT_EQ(shown("price"), "27.8591    "); });
  vt.press(key::Interrupt);
  in.run();
  EXPECT_EQ(shown("price"), "    27.8591") << "left by the interrupt key: aligned all the same";
  EXPECT_EQ(e.price.get(), Number::from_parts(278591, 4));
}

// The field shows 5 characters of a text that may hold 40. With 8 typed, the cursor is at 8, so
// the view must start at 4 to cover positions 4 to 8.
TEST(FieldEditorTest, CriteriaLongerThanTheFieldScroll) {
  detail::FieldEditor ed(5, 40, false, false);
  std::string text;
  for (char c : std::string("12345678")) ed.handle(key::of(c), text);
  EXPECT_EQ(text, "12345678");
  EXPECT_EQ(ed.offset(text), 4);  // "5678" and the cursor after it are in view
  ed.handle(key::Home, text);
  EXPECT_EQ(ed.offset(text), 0);
}

// Criteria that fit the field exactly do not scroll: the cursor after them
// rests on the last position. Only a longer text scrolls, and a text that
// fits again after a deletion is shown from its start.
TEST(FieldEditorTest, CriteriaScrollOnlyWhenTheyNoLongerFit) {
  // The sixth character is the turning point: 12345 is shown from 0 with the cursor resting at 4,
  // while 123456 puts the cursor at 6 and starts the view at 2. One Backspace brings both back to
  // 0 and 4.
  const Key k6 = key::of('6');
  struct Case {
    const char* typed;
    std::vector<Key> keys;
    const char* text;
    int offset;
    int cursor;  // in the text
  } cases[] = {
      {"1234", {}, "1234", 0, 4},
      {"12345", {}, "12345", 0, 4},
      {"12345", {k6}, "123456", 2, 6},
      {"123456", {key::Backspace}, "12345", 0, 4},
      {"123456", {key::Backspace, key::Backspace}, "1234", 0, 4},
      {"12345", {key::Left}, "12345", 0, 3},
      {"12345", {key::Left, key::Right, key::Right, k6}, "123456", 2, 6},
      {"12345", {key::Home, key::End}, "12345", 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " -> " + c.text);
    detail::FieldEditor ed(5, 40, false, false);
    std::string text;
    for (char ch : std::string(c.typed)) ed.handle(key::of(ch), text);
    // The result isn't needed here. The call stands for the painting after the typed text, so the
    // keys that follow meet an editor whose view has already been worked out.
    ed.offset(text);
    for (Key k : c.keys) {
      ed.handle(k, text);
      ed.offset(text);  // as the field is painted after each key
    }
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(ed.offset(text), c.offset);
    EXPECT_EQ(ed.position(text), c.cursor);
  }
}

}  // namespace
}  // namespace rt
