// Help messages: reading the numbered file, and showing a message on the
// help key until any key is pressed.
#include "screen/help.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "screen/input.h"
#include "screen/screen_fixture.h"

namespace rt {
namespace {

class HelpTest : public testing::ScreenTest {
 protected:
  // path_ is initialised before this body runs, and the temporary stream closes the file at the
  // end of its statement, so the text is complete before a test reads it.
  HelpTest() {
    std::ofstream(path_) << "Help of the pump screens.\n"
                            ".101\n"
                            "Type what you look for into the fields.\n"
                            "Press Escape to find it.\n"
                            "\n"
                            ".102   \n"
                            "Another message.\n";
    options().help_file = path_;
    show_entry();
  }
  ~HelpTest() override { std::remove(path_.c_str()); }

  // One file per process: ctest runs the cases side by side.
  std::string path_ =
      ::testing::TempDir() + "screen_help_test_" + std::to_string(::getpid()) + ".hlp";
};

// The expected lines leave out the note before .101 and the blank line before .102; the blanks
// after .102 do not keep it from starting a message.
TEST_F(HelpTest, ReadsOneNumberedMessage) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(read_help(path_, 101),
            (Lines{"Type what you look for into the fields.", "Press Escape to find it."}));
  EXPECT_EQ(read_help(path_, 102), Lines{"Another message."});
  std::string why;
  EXPECT_EQ(read_help(path_, 103, &why), std::nullopt);
  EXPECT_EQ(why, "There is no help message 103 in " + path_);
  EXPECT_EQ(read_help(path_ + ".gone", 101, &why), std::nullopt);
  EXPECT_EQ(why, "The help file " + path_ + ".gone cannot be read");
}

// Keys and checks are lined up first and play out inside run(): b goes into the field, Help opens
// the message over the form, x closes it, and Escape accepts.
TEST_F(HelpTest, HelpKeyShowsTheMessageUntilAnyKey) {
  testing::Entry e;
  Input in(into(e.code), "code");
  in.help(101);
  display_to("name", "Under the help");
  vt.type("b");
  vt.press(key::Help);
  vt.check([&] {
    EXPECT_EQ(vt.line(3), " Type what you look for into the fields.");
    EXPECT_EQ(vt.line(4), " Press Escape to find it.");
    EXPECT_EQ(vt.line(24), "Press any key to continue");
    // The help window takes all 24 lines and 80 columns, so nothing beneath it shows.
    EXPECT_EQ(vt.dump().find("Under the help"), std::string::npos);
  });
  vt.type("x");  // taken by the help, not typed
  vt.check([&] {
    EXPECT_EQ(shown("name"), "Under the help      ");
    EXPECT_EQ(cursor_field(), "code");
  });
  vt.press(key::Escape);
  in.run();
  // Only the b arrived, in upper case; an x passed on to the field would show here as well.
  EXPECT_EQ(e.code.clipped(), "B");
}

// Number 0 stops at the input's own note, since only a number above 0 reaches show_help; the other
// two fail in read_help, one for the message and one for the file. The input goes on each time
// until Escape ends it.
TEST_F(HelpTest, MissingHelpIsSaidNotFatal) {
  struct Case {
    int number;
    std::string file;
    std::string says;
  } cases[] = {
      {0, path_, "There is no help for this entry."},
      {103, path_, "There is no help message 103 in " + path_},
      {101, "/nonexistent/help.hlp", "The help file /nonexistent/help.hlp cannot be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    options().help_file = c.file;
    testing::Entry e;
    Input in(into(e.code), "code");
    in.help(c.number);
    vt.press(key::Help);
    vt.check([&] { EXPECT_EQ(vt.line(24), c.says); });
    vt.press(key::Escape);
    in.run();
  }
}

}  // namespace
}  // namespace rt
