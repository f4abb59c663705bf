// The ring menu "Codes" as store staff meet it: which options each event
// leaves on the menu line and which is current, the delete with its
// confirmation (read back from the table), and the help of Find.
#include <gtest/gtest.h>

#include <functional>

#include "pump_fixture.h"
#include "screen/help.h"

namespace dispmnt::testing {
namespace {

// Plays whole sessions of the "Codes" menu against a test database. A test first queues keys and
// checks on the virtual terminal, then calls pump_maint(), which uses up the keys while the checks
// run at their places between them. The queue therefore has to end with the key for Exit.
class PumpMenuTest : public PumpTest {
 protected:
  // The menu line with the current option in <brackets> (reverse video).
  std::string marked() const {
    // Brackets are added where reverse video starts or stops, so the text after them is shifted
    // from its screen column.
    std::string out;
    bool in = false;
    for (int c = 1; c <= 80; ++c) {
      bool r = vt.reverse(2, c);
      if (r != in) out += r ? '<' : '>';
      in = r;
      out += vt.text(2, c, 1);
    }
    return rt::rtrim_blanks(out);
  }
};

// The steps form one session, each starting from the state the last one left, so they cannot be
// reordered or dropped singly.
TEST_P(PumpMenuTest, OptionsFollowTheQueryState) {
  struct Step {
    const char* event;
    const char* keys;
    const char* menu;                    // the menu line afterwards
    // The empty default lets the loop call it for each step; a std::function without a target
    // would throw.
    std::function<void()> also = [] {};  // what else must hold then
  };
  const Step steps[] = {
      {"menu first shown", "", "Codes: <Find>  Add  Exit"},
      {"Find with rows", "f Escape", "Codes: Find  <Next>  Previous  Add  Change  Delete  Exit",
       [&] { EXPECT_EQ(key_of(mv_rs_pump), "1/1"); }},
      {"Next", "n", "Codes: Find  <Next>  Previous  Add  Change  Delete  Exit",
       [&] { EXPECT_EQ(shown("rspf_pumpnum"), "    2"); }},
      {"Change, cancelled", "c C-c", "Codes: Find  Next  Add  <Change>  Delete  Exit",
       [&] { EXPECT_EQ(shown("rspf_pumpnum"), "") << "a cancelled change clears the form"; }},
      {"Delete refused", "d Return", "Codes: Find  Next  Add  Change  <Delete>  Exit",
       [&] { EXPECT_TRUE(stored(1, 2)); }},
      {"Delete, confirmation left by the interrupt key", "d C-c",
       "Codes: Find  Next  Add  Change  <Delete>  Exit", [&] { EXPECT_TRUE(stored(1, 2)); }},
      {"Find cancelled while a query is active", "f C-c",
       "Codes: Find  <Next>  Previous  Add  Change  Delete  Exit",
       [&] { EXPECT_EQ(shown("rspf_pumpnum"), "") << "the cleared screen stays blank"; }},
      {"Previous", "p", "Codes: Find  Next  <Previous>  Add  Change  Delete  Exit",
       [&] { EXPECT_EQ(key_of(mv_rs_pump), "1/1"); }},
      {"Next, then Delete confirmed", "n d y", "Codes: Find  Next  Add  <Delete>  Exit",
       [&] {
         // The fixture has six pumps, so one deletion leaves five. The query stays active, which
         // lets the next step move on to pump 3.
         EXPECT_FALSE(stored(1, 2));
         EXPECT_EQ(pump_count(), 5);
         EXPECT_EQ(shown("rspf_prft_ctr"), "");
         EXPECT_EQ(mv_queried.get(), 1);
       }},
      {"Next goes on from the deleted pump", "n", "Codes: Find  <Next>  Add  Delete  Exit",
       [&] { EXPECT_EQ(shown("rspf_pumpnum"), "    3"); }},
      {"Add cancelled while a query is active", "a C-c", "Codes: Find  Next  <Add>  Delete  Exit",
       [&] {
         EXPECT_EQ(shown("rspf_pumpnum"), "    3") << "the query's pump is shown again";
         EXPECT_EQ(shown("prft_name"), "North Store");
       }},
      {"Find without rows", "f 9 Escape", "Codes: <Find>  Next  Add  Delete  Exit",
       [&] {
         EXPECT_EQ(error_line(), "No rows found");
         EXPECT_EQ(mv_queried.get(), 0);
       }},
      {"Next on the empty result", "n", "Codes: Find  <Next>  Add  Delete  Exit",
       [&] { EXPECT_EQ(error_line(), "No more rows in that direction"); }},
      {"Delete with no query active does nothing", "d", "Codes: Find  Next  Add  <Delete>  Exit",
       [&] { EXPECT_EQ(pump_count(), 5); }},
      {"Add cancelled with no query active", "a C-c", "Codes: Find  <Add>  Exit"},
      {"Find with rows again", "f Escape",
       "Codes: Find  <Next>  Previous  Add  Change  Delete  Exit"},
      {"Add that inserts a pump",
       "a 1 Return 9 Return gas Return UNL87 Return n Return Return T1 "
       "Return retail Escape",
       "Codes: Find  <Add>  Exit",
       [&] {
         // The second Return after "n" skips the POS product. Class and use group are typed in
         // lower case because both fields upshift.
         EXPECT_TRUE(stored(1, 9));
         EXPECT_EQ(mv_queried.get(), 0);
       }},
  };
  for (const Step& s : steps) {
    play(s.keys);
    // The check runs later, inside pump_maint(), and refers to an element of steps, so that array
    // has to outlive the call.
    vt.check([&] {
      SCOPED_TRACE(s.event);
      EXPECT_EQ(marked(), s.menu);
      s.also();
    });
  }
  play("e");
  pump_maint();
  EXPECT_EQ(vt.keys_left(), 0) << "Exit leaves the menu";
}

TEST_P(PumpMenuTest, FindOffersItsHelpMessage) {
  auto text = rt::read_help(rt::options().help_file, 101);
  ASSERT_TRUE(text) << "help.hlp holds message 101";
  // The line breaks keep an operator from being matched across two lines.
  std::string all;
  for (const std::string& l : *text) all += l + "\n";
  for (const char* how : {"=", "<>", "<=", ">=", "a:b", "a|b", "*", "?", "[...]"})
    EXPECT_NE(all.find(how), std::string::npos) << how;

  // C-w is pressed inside the query that "f" opens, so the help is that of Find's input.
  play("f C-w");
  vt.check([&] {
    EXPECT_EQ(vt.line(1), "Help");
    EXPECT_EQ(rt::rtrim_blanks(vt.text(3, 2, 78)), (*text)[0]);
  });
  // Return leaves the help, C-c the query, and "e" the menu.
  play("Return C-c e");
  pump_maint();
  EXPECT_EQ(vt.keys_left(), 0);
}

// Each test runs once per backend, with a database of its own built by the fixture.
INSTANTIATE_TEST_SUITE_P(Backends, PumpMenuTest, ::testing::ValuesIn(testdb::backends()),
                         testdb::param_name);

}  // namespace
}  // namespace dispmnt::testing
