// What a clerk meets at the terminal, one group of tests for each thing that
// used to trip a new user up: the screen before and after the keys, line by
// line and with the cursor, as the clerk sees it.
#include <gtest/gtest.h>

#include <string>

#include "pump_fixture.h"
#include "site/site.h"

namespace dispmnt::testing {
namespace {

class ClerkTest : public PumpTest {
 protected:
  ClerkTest() { show_main_form(); }

  // Line `n` of the screen, drawn afresh.
  std::string screen_line(int n) const {
    rt::refresh();
    return vt.line(n);
  }
  // Where the cursor stands on the screen, as "line,column".
  std::string cursor() const {
    return std::to_string(vt.cursor().line) + "," + std::to_string(vt.cursor().col);
  }
  // The screen position of a field of the main form, as "line,column".
  static std::string at(std::string_view field, int plus = 0) {
    const rt::FormField& f = rt::form_layout("dispmnt").field(field);
    return std::to_string(rt::options().form_line + f.line - 1) + "," +
           std::to_string(f.col + plus);
  }
  static constexpr int kReadings = 17;  // the screen line of price, units and amount
};

// --- editing a number in place ---------------------------------------------

TEST_P(ClerkTest, APriceIsEditedInPlace) {
  play("1 Escape");  // Find: pump 1/1, last price 3.1990
  find();
  play("Return Return Return Return Return Return");  // Change: from the class to the price
  vt.check([&] {
    EXPECT_EQ(screen_line(kReadings),
              "   Last Entered    [     3.1990]     [       900.25]     [       2900.10]");
    EXPECT_EQ(cursor(), at("rspf_last_price"));
  });
  play("End");
  vt.check([&] {
    EXPECT_EQ(screen_line(kReadings),
              "   Last Entered    [3.1990     ]     [       900.25]     [       2900.10]");
    EXPECT_EQ(cursor(), at("rspf_last_price", 6)) << "after the last digit";
  });
  play("BSpace 5");
  vt.check([&] {
    EXPECT_EQ(screen_line(kReadings),
              "   Last Entered    [3.1995     ]     [       900.25]     [       2900.10]");
    EXPECT_EQ(screen_line(24), "") << "no complaint about the number";
  });
  play("Home 1");  // typing inserts: no blank can come between the digits
  vt.check([&] {
    EXPECT_EQ(screen_line(kReadings),
              "   Last Entered    [13.1995    ]     [       900.25]     [       2900.10]");
  });
  play("BSpace Return");
  vt.check([&] {
    EXPECT_EQ(screen_line(kReadings),
              "   Last Entered    [     3.1995]     [       900.25]     [       2900.10]")
        << "right-aligned again once the cursor has left";
    EXPECT_EQ(cursor(), at("rspf_last_gal"));
  });
  play("Escape");
  upd();
  EXPECT_EQ(vt.keys_left(), 0);
  EXPECT_EQ(stored(1, 1)->rspf_last_price.to_text(), "3.1995");
}

// --- the key line of the formula window --------------------------------------

TEST_P(ClerkTest, TheFormulaWindowShowsItsKeys) {
  rt::set_null(mv_rs_pump);
  mv_rs_pump.rspf_prft_ctr = 1;
  mv_rs_pump.rspf_pumpnum = 9;
  vt.check([&] {
    EXPECT_NE(screen_line(1).find("Blend Pump Formula"), std::string::npos);
    EXPECT_EQ(screen_line(2), "ESC: Accept   CTRL-C: Cancel");
  });
  play("C-c");
  EXPECT_FALSE(input_blend());
  EXPECT_EQ(vt.keys_left(), 0);
}

// --- the lookup list ----------------------------------------------------------

TEST_P(ClerkTest, TheLookupListIsAClosedWindowAndFindsANameWhateverItsCase) {
  db.exec(
      "INSERT INTO sys_prft_ctr (prft_ctr, prft_name, prft_zip_code) VALUES (4, 'Petoskey "
      "Station', '49770')");
  const std::string form_line =
      "   Profit Center   [     ]        [                                     ]";
  auto framed = [](std::string inside) {  // a line of the list's window, over the form
    inside.resize(68, ' ');
    return "|" + inside + "|";
  };
  vt.check([&] {  // before: the form, its last "]" in column 73
    EXPECT_EQ(screen_line(6), form_line);
    EXPECT_EQ(screen_line(2), "ESC: Accept   CTRL-C: Cancel   F4 or CTRL-F: Lookup list");
  });
  play("F4");
  vt.check([&] {
    EXPECT_EQ(screen_line(6), "   Pr" + framed("")) << "nothing of the form inside the window";
    EXPECT_EQ(screen_line(2),
              "RETURN: Choose   ARROWS, PGUP, PGDN: Move   CTRL-W: New name   CTRL-C: Cancel");
    EXPECT_EQ(screen_line(23), "Type part of the name with * for any text, then press Return");
    EXPECT_EQ(cursor(), "7,20");
  });
  play("pet* Return");
  vt.check([&] {
    EXPECT_EQ(screen_line(10), "   Pr" + framed("  4     Petoskey Station"));
    EXPECT_EQ(screen_line(20).substr(5), framed("  Row 1 of 1"));
    EXPECT_EQ(cursor(), "10,8");
  });
  play("Return");
  vt.check([&] {  // after: the code in its field, the form as it was
    EXPECT_EQ(screen_line(6),
              "   Profit Center   [    4]        [                                     ]");
    EXPECT_EQ(screen_line(2), "ESC: Accept   CTRL-C: Cancel   F4 or CTRL-F: Lookup list");
    EXPECT_EQ(screen_line(23), "Enter a profit center number");
    EXPECT_EQ(cursor(), at("rspf_prft_ctr"));
  });
  play("Return");
  vt.check([&] {
    EXPECT_EQ(screen_line(6),
              "   Profit Center   [    4]        [Petoskey Station                     ]");
  });
  play("C-c");
  add();
  EXPECT_EQ(vt.keys_left(), 0);
}

// --- screens left stale ------------------------------------------------------

TEST_P(ClerkTest, CriteriaDoNotStayOnTheScreenAfterAFindThatShowsNoPump) {
  struct Case {
    const char* name;
    const char* last_key;
    const char* error;
  } const cases[] = {
      {"cancelled", "C-c", ""},
      {"nothing found", "Escape", "No rows found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    play("2");
    vt.check([&] {  // before: the criteria as typed
      EXPECT_EQ(screen_line(6),
                "   Profit Center   [2    ]        [                                     ]");
    });
    play(c.last_key);
    find();
    EXPECT_EQ(screen_line(6),
              "   Profit Center   [     ]        [                                     ]")
        << "after: the form is cleared";
    EXPECT_EQ(screen_line(24), c.error);
    EXPECT_EQ(vt.keys_left(), 0);
  }
}

// --- "Pump saved" -----------------------------------------------------------

// Said after a write that stored the pump, never after one that did not,
// and gone with the next key.
TEST_P(ClerkTest, PumpSavedFollowsOnlyAWriteThatStoredThePump) {
  struct Step {
    const char* name;
    const char* keys;
    const char* theirs;  // another user's write at this point ("" none)
    const char* rest;    // the keys that end the entry
    const char* message;
    const char* error;
    bool kept = false;  // the pump is in the entry again (dropped with the interrupt key)
  } const steps[] = {
      {"Add stores",
       "a 1 Return 9 Return gas Return UNL87 Return n Return 001 Return T1 Return retail", "",
       "Escape", "Pump saved", ""},
      {"the next key takes the word away", "f 1 Tab 1", "", "Escape", "", ""},
      {"Change stores", "c Return Return Return 077", "", "Escape", "Pump saved", ""},
      {"Change of a pump another user changed", "c Return Return Return 088",
       "UPDATE rs_pump SET rspf_last_price = 9.99 WHERE rspf_prft_ctr = 1 AND rspf_pumpnum = 1",
       "Escape", "", "This pump was changed by another user; it is shown as it is now"},
      {"Change of a pump another user deleted", "f 1 Tab 2 Escape c Return Return Return 099",
       "DELETE FROM rs_pump WHERE rspf_prft_ctr = 1 AND rspf_pumpnum = 2", "Escape", "",
       "This pump was deleted by another user"},
      {"Add of a key another user stored while the formula was entered",
       "a 1 Return 10 Return blend Return B20 Return y Return 012 Return Return highway Escape",
       "INSERT INTO rs_pump (rspf_prft_ctr, rspf_pumpnum, rspf_blend) VALUES (1, 10, 'N')",
       "3 Return 60 Return 1 Return 40 Escape", "", "Could not insert new record ...", true},
  };
  for (const Step& st : steps) {
    play(st.keys);
    if (*st.theirs) vt.check([&] { db.exec(st.theirs); });
    play(st.rest);
    vt.check([&] {
      SCOPED_TRACE(st.name);
      EXPECT_EQ(screen_line(22), st.message);
      EXPECT_EQ(screen_line(24), st.error);
      if (st.kept)
        EXPECT_EQ(screen_line(2).find("ESC: Accept"), 0u) << "in the entry";
      else
        EXPECT_NE(screen_line(2).find("Codes:"), std::string::npos) << "back in the menu";
    });
    if (st.kept) play("C-c");
  }
  play("e");
  pump_maint();
  EXPECT_EQ(vt.keys_left(), 0);
  EXPECT_EQ(stored(1, 9)->rspf_class.clipped(), "GAS");
  EXPECT_EQ(stored(1, 1)->rspf_pos_xref.clipped(), "077");
}

// --- a terminal resized during an entry ---------------------------------------

TEST_P(ClerkTest, AResizeMidEntryLosesNothing) {
  const std::string before =
      "   Pump Class      [GA   ]        [                                     ]";
  play("1 Return 9 Return ga");  // Add, halfway through the pump class
  vt.check([&] {
    EXPECT_EQ(screen_line(9), before);
    EXPECT_EQ(cursor(), at("rspf_class", 2));
  });
  vt.resize(20, 70);
  vt.check([&] {
    EXPECT_EQ(vt.dump(), "Make the window at least 24 lines by 80 columns (it is 20 by 70)\n" +
                             std::string(19, '\n'))
        << "one line, and nothing else";
  });
  play("s Escape");  // not taken while the window is too small
  vt.resize(24, 80);
  vt.check([&] {
    EXPECT_EQ(screen_line(2), "ESC: Accept   CTRL-C: Cancel   F4 or CTRL-F: Lookup list");
    EXPECT_EQ(screen_line(6),
              "   Profit Center   [    1]        [North Store                          ]");
    EXPECT_EQ(screen_line(9), before) << "the entry as it was";
    EXPECT_EQ(screen_line(23), "Enter the pump class for this pump");
    EXPECT_EQ(cursor(), at("rspf_class", 2));
  });
  play("s Return UNL87 Return n Return 001 Return T1 Return retail Escape");
  add();
  EXPECT_EQ(vt.keys_left(), 0);
  auto row = stored(1, 9);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->rspf_class.clipped(), "GAS");
}

INSTANTIATE_TEST_SUITE_P(Backends, ClerkTest, ::testing::ValuesIn(testdb::backends()),
                         testdb::param_name);

}  // namespace
}  // namespace dispmnt::testing
