// The pump entry and what it stores: the checks of Add in the order users
// meet them, the lookup lists, the blend formula, the rows that Add and
// Change write (read back from the table), and an insert that fails.
#include <gtest/gtest.h>

#include <string>

#include "pump_fixture.h"

namespace dispmnt::testing {
namespace {

// Drives the pump entry through scripted keys and compares what reaches rs_pump with the row
// expected. play() and vt.check() only queue keys and checks; the add(), find(), upd(),
// input_blend() or pump_maint() call that follows consumes them in order, so a check sees the
// screen as it stands between two keys. After such a call, keys_left() being 0 proves that the
// whole script was used. The calls share the global record mv_rs_pump and the flag mv_queried, so
// a Change needs a find() before it. Pump counts start from the six pumps of the fixture.
class PumpEntryTest : public PumpTest {
 protected:
  // Most tests call add(), find() or upd() directly instead of going through the menu, so the main
  // form has to be up before the first of them.
  PumpEntryTest() { show_main_form(); }

  // The pump of `keys` added on a cleared record: pc 1, pump 9.
  static constexpr const char* kNewGasPump =
      "1 Return 9 Return gas Return UNL87 Return nx Return 001 Return T1 Return retail Return "
      "3.299 Return 100.5 Return 331.65 Escape";
  // Ends with the Escape that accepts the main form. Because the blend flag is "y" the formula
  // window comes next, and each test appends its own keys for it. The empty Return after 012
  // passes over the tank.
  static constexpr const char* kNewBlendPump =
      "1 Return 10 Return blend Return B20 Return y Return 012 Return Return highway Escape";
};

// Some checks fire on leaving a field, others only on accepting the form. The cases pin down which
// comes first. In the tank case, six Returns lead from the profit center to the tank; after T9 and
// a Return, three Ups go back from the use group to the blend flag. T9 is thus tested only at
// Escape, when the class and product are empty too, yet the tank's message wins.
TEST_P(PumpEntryTest, AddRefusesWhatTheTablesDoNotHold) {
  struct Case {
    const char* name;
    const char* keys;
    const char* error;
    const char* field;  // where the cursor goes back to
  } const cases[] = {
      {"accepted at once", "Escape", "Required entry", "rspf_prft_ctr"},
      {"unknown profit center", "7 Return", "Invalid value", "rspf_prft_ctr"},
      {"pump that exists", "1 Return 2 Return",
       "This code is already in the system and cannot be re-entered", "rspf_prft_ctr"},
      {"unknown pump class", "1 Return 9 Return xx Return", "Invalid value", "rspf_class"},
      {"unknown product", "1 Return 9 Return gas Return NOPE Return", "Invalid value",
       "ivh_product"},
      {"product code in lower case is not upshifted", "1 Return 9 Return gas Return unl87 Return",
       "Invalid value", "ivh_product"},
      {"product the profit center does not stock", "1 Return 9 Return gas Return PREM91 Return",
       "Inventory master record not found", "ivh_product"},
      {"tank of another product",
       "1 Return 9 Return gas Return UNL87 Return n Return Return T2 Return",
       "There is no profit center/product/tank record.", "rspf_tank_nbr"},
      {"use group only of another tax class",
       "1 Return 9 Return gas Return UNL87 Return n Return Return T1 Return highway Return",
       "Invalid use group or product tax class not setup for the group", "rspf_use_g"},
      // The tank is typed while blend is still empty, blend "N" then set:
      // after the input the tank test comes before the required fields.
      {"tank test before the required fields",
       "Return Return Return Return Return Return T9 Return Up Up Up n Escape",
       "There is no profit center/product/tank record.", "rspf_tank_nbr"},
      {"required: profit center before later fields", "Return 9 Return gas Escape",
       "Required entry", "rspf_prft_ctr"},
      {"required: pump number", "1 Return Return Escape", "Required entry", "rspf_pumpnum"},
      {"required: pump class", "1 Return 9 Escape", "Required entry", "rspf_class"},
      {"required: product", "1 Return 9 Return gas Escape", "Required entry", "ivh_product"},
      {"required: blend", "1 Return 9 Return gas Return UNL87 Escape", "Required entry",
       "rspf_blend"},
      {"required: tank of a pump that draws from one",
       "1 Return 9 Return gas Return UNL87 Return n Escape", "Required entry", "rspf_tank_nbr"},
      {"required: use group; a blend pump needs no tank",
       "1 Return 9 Return gas Return UNL87 Return y Escape", "Required entry", "rspf_use_g"},
      {"required: use group", "1 Return 9 Return gas Return UNL87 Return n Return Return T1 Escape",
       "Required entry", "rspf_use_g"},
  };
  for (const Case& c : cases) {
    play(c.keys);
    // Runs inside add() below, while the refused entry is still open. The lambda refers to c, so
    // add() has to consume it within the same turn of the loop.
    vt.check([&] {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(error_line(), c.error);
      EXPECT_EQ(cursor_field(), c.field);
    });
    // A refusal keeps the clerk in the entry, so only the interrupt key lets add() return.
    play("C-c");
    add();
    EXPECT_EQ(vt.keys_left(), 0) << c.name;
    EXPECT_EQ(pump_count(), 6) << c.name << ": nothing stored";
    EXPECT_EQ(shown("rspf_prft_ctr"), "") << c.name << ": the form is cleared";
    // The interrupt that ended this entry must not still be pending when the next case starts.
    EXPECT_EQ(rt::int_flag, 0);
  }
}

TEST_P(PumpEntryTest, LookupListsFillTheirFields) {
  // Switched off first, so that the check below can tell that the lookup key switched it on.
  rt::options().input_wrap = false;
  // F4 opens the list at its name line, the first Return searches with no name given, and the
  // second takes the row under the cursor.
  play("F4 Return Return");  // the first profit center of the list
  vt.check([&] { EXPECT_EQ(shown("rspf_prft_ctr"), "    1"); });
  play("Return F4");  // no list for the pump number: nothing changes
  vt.check([&] {
    EXPECT_EQ(shown("rspf_pumpnum"), "");
    EXPECT_EQ(cursor_field(), "rspf_pumpnum");
    EXPECT_TRUE(rt::options().input_wrap) << "the lookup key sets input wrap on";
  });
  // Down moves from the first row, BLEND, to the second, DSL.
  play("9 Return F4 Return Down Return");  // BLEND, DSL, GAS
  vt.check([&] { EXPECT_EQ(shown("rspf_class"), "DSL"); });
  // CTRL-F opens the list just as F4 does; End goes to the last of the five rows.
  play("Return C-f Return End Return");  // B100, B20, PREM91, ULSD, UNL87
  vt.check([&] { EXPECT_EQ(shown("ivh_product"), "UNL87"); });
  // Four Returns lead from the product over blend, cross reference and tank to the use group. The
  // tank may be passed empty here because the blend flag is not set.
  play("Return Return Return Return F4 Return End Return");  // HIGHWAY, OFFROAD, RETAIL
  vt.check([&] {
    EXPECT_EQ(shown("rspf_use_g"), "RETAIL");
    EXPECT_EQ(vt.line(23), "Enter the tax use group of the pump") << "the comment is back";
  });
  play("C-c");
  add();
  EXPECT_EQ(vt.keys_left(), 0);
  EXPECT_EQ(pump_count(), 6);
}

// Whole rows are compared, so each expected record starts as all NULL and names just the columns
// that Add should fill. A column filled by mistake shows up as a difference.
TEST_P(PumpEntryTest, AddStoresTheNewPump) {
  struct Case {
    const char* name;
    const char* keys;
    int pumpnum;
    RsPump row;
  };
  RsPump gas;
  rt::set_null(gas);
  gas.rspf_prft_ctr = 1;
  gas.rspf_pumpnum = 9;
  // Never typed: Add supplies the sequence number itself.
  gas.rspf_pumpseq = 1;
  gas.rspf_pos_xref = "001";
  gas.rspf_class = "GAS";
  // The clerk types the product code UNL87, but the row holds the product's link number.
  gas.rspf_prodlnk = 121;
  gas.rspf_tank_nbr = "T1";
  gas.rspf_use_g = "RETAIL";
  // The digits and the number of decimals: 10050 with 2 is 100.50, and 32990 with 4 below is
  // 3.2990, the typed 3.299 at the column's scale.
  gas.rspf_last_gal = rt::Number::from_parts(10050, 2);
  gas.rspf_last_dol = rt::Number::from_parts(33165, 2);
  gas.rspf_last_price = rt::Number::from_parts(32990, 4);
  gas.rspf_blend = "N";  // of "nx" only the first letter

  RsPump blend;
  rt::set_null(blend);
  blend.rspf_prft_ctr = 1;
  blend.rspf_pumpnum = 10;
  blend.rspf_pumpseq = 1;
  blend.rspf_pos_xref = "012";
  blend.rspf_class = "BLEND";
  blend.rspf_prodlnk = 112;
  blend.rspf_use_g = "HIGHWAY";
  blend.rspf_blend = "Y";
  blend.rspf_blnd_pumpnum1 = 2;
  blend.rspf_blnd_perc1 = 60;
  blend.rspf_blnd_pumpnum2 = 3;
  blend.rspf_blnd_perc2 = 40;
  blend.rspf_blnd_perc3 = 0;  // an empty share is 0, its pump stays NULL

  RsPump other = gas;  // neither "Y" nor "N": no tank test, no formula
  other.rspf_pumpnum = 11;
  other.rspf_blend = "X";
  // With blend "N" this tank is refused, as the cases of the refusal test show; here it must be
  // stored as typed.
  other.rspf_tank_nbr = "T9";
  other.rspf_pos_xref.set_null();
  other.rspf_last_gal.set_null();
  other.rspf_last_dol.set_null();
  other.rspf_last_price.set_null();

  const Case cases[] = {
      {"pump drawing from a tank", kNewGasPump, 9, gas},
      {"blend pump with its formula",
       "1 Return 10 Return blend Return B20 Return y Return 012 Return Return highway Escape "
       "2 Return 60 Return 3 Return 40 Escape",
       10, blend},
      {"blend flag neither Y nor N",
       "1 Return 11 Return gas Return UNL87 Return x Return Return T9 Return retail Escape", 11,
       other},
  };
  // The cases add to the same database one after another, which makes the final count 6 + 3 = 9.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    play(c.keys);
    add();
    EXPECT_EQ(vt.keys_left(), 0);
    auto row = stored(1, c.pumpnum);
    ASSERT_TRUE(row);
    EXPECT_EQ(row_text(*row), row_text(c.row));
    // An added pump does not count as one found: upd() still asks for a search first.
    EXPECT_EQ(mv_queried.get(), 0);
  }
  EXPECT_EQ(pump_count(), 9);
}

// Calls input_blend() without the main entry before it. It takes the pump's key from mv_rs_pump
// and leaves the formula there, returning true when accepted and false on the interrupt key.
TEST_P(PumpEntryTest, BlendFormulaChecks) {
  // A new pump 1/9: everything NULL but its key.
  auto new_pump = [] {
    rt::set_null(mv_rs_pump);
    mv_rs_pump.rspf_prft_ctr = 1;
    mv_rs_pump.rspf_pumpnum = 9;
  };
  {
    SCOPED_TRACE("60 and 40, the third empty");
    new_pump();
    vt.check([&] {
      EXPECT_NE(vt.line(1).find("Blend Pump Formula"), std::string::npos) << vt.dump();
      EXPECT_EQ(shown("rspf_prft_ctr", "dispmnt2"), "1");
      EXPECT_EQ(shown("prft_name", "dispmnt2"), "North Store");
      EXPECT_EQ(shown("rspf_pumpnum", "dispmnt2"), "9");
      EXPECT_EQ(shown("product1_desc", "dispmnt2"), "");
      EXPECT_EQ(cursor_field("dispmnt2"), "rspf_blnd_pumpnum1");
      EXPECT_EQ(vt.line(23), "Enter 1st product pump number");
    });
    play("2 Return");
    // The description appears as soon as the cursor leaves the source pump's number.
    vt.check([&] { EXPECT_EQ(shown("product1_desc", "dispmnt2"), "Ultra Low Sulfur Dies"); });
    play("60 Return 3 Return 40 Escape");
    EXPECT_TRUE(input_blend());
    EXPECT_EQ(mv_rs_pump.rspf_blnd_perc1.get(), 60);
    EXPECT_EQ(mv_rs_pump.rspf_blnd_perc2.get(), 40);
    // The share left empty is turned into 0 for the sum, 60 + 40 + 0 = 100, while its pump number
    // stays NULL.
    EXPECT_EQ(mv_rs_pump.rspf_blnd_perc3.get(), 0);
    EXPECT_TRUE(mv_rs_pump.rspf_blnd_pumpnum3.is_null());
    // The entry that asked for the formula goes on in the main form, so its window and form must
    // be current again.
    EXPECT_EQ(rt::current_window_name(), "screen") << "window w1 is closed";
    EXPECT_EQ(rt::current_form(), "f1");
  }
  struct Refused {
    const char* name;
    const char* keys;
    const char* error;
    const char* field;
  } const refused[] = {
      {"three empty shares", "Escape", "Percentages to not add up to 100%", "rspf_blnd_perc1"},
      {"33, 33 and 33", "2 Return 33 Return 3 Return 33 Return 1 Return 33 Escape",
       "Percentages to not add up to 100%", "rspf_blnd_perc1"},
      {"unknown source pump", "8 Return", "Invalid value", "rspf_blnd_pumpnum1"},
      {"the pump being added is no source yet", "Return Return 9 Return", "Invalid value",
       "rspf_blnd_pumpnum2"},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.name);
    // A cancelled formula leaves its numbers in mv_rs_pump, as the last check of this loop shows,
    // so each case needs a fresh record.
    new_pump();
    play(r.keys);
    vt.check([&] {
      EXPECT_EQ(error_line(), r.error);
      EXPECT_EQ(cursor_field("dispmnt2"), r.field);
    });
    play("C-c");
    EXPECT_FALSE(input_blend()) << "the interrupt key";
    EXPECT_EQ(rt::int_flag, 0);
    EXPECT_EQ(vt.keys_left(), 0);
    // The std::string makes this compare the text; two plain character pointers would be compared
    // by address.
    if (r.field == std::string("rspf_blnd_perc1")) {
      // The first key tells the two cases apart: "Escape" typed no shares, so the third is 0,
      // while the other typed 33 three times, which gives 99 and is refused.
      EXPECT_EQ(mv_rs_pump.rspf_blnd_perc3.get(), r.keys[0] == 'E' ? 0 : 33)
          << "empty shares became 0 for the sum";
    }
  }

  SCOPED_TRACE("a share without its pump counts in the sum");
  new_pump();
  play("Return 100 Escape");
  EXPECT_TRUE(input_blend());
  EXPECT_TRUE(mv_rs_pump.rspf_blnd_pumpnum1.is_null());
  EXPECT_EQ(mv_rs_pump.rspf_blnd_perc1.get(), 100);
  EXPECT_EQ(mv_rs_pump.rspf_blnd_perc2.get(), 0);
}

TEST_P(PumpEntryTest, CancelledFormulaStoresNothing) {
  play(kNewBlendPump);
  vt.check([&] { EXPECT_NE(vt.line(1).find("Blend Pump Formula"), std::string::npos); });
  // The shares already add up to 100, so nothing but the interrupt key keeps this pump from being
  // stored.
  play("2 Return 100 C-c");
  add();
  EXPECT_EQ(vt.keys_left(), 0);
  EXPECT_FALSE(stored(1, 10));
  EXPECT_EQ(pump_count(), 6);
}

TEST_P(PumpEntryTest, ChangeRewritesThePumpAndKeepsWhatItDoesNotShow) {
  EXPECT_FALSE(mv_queried.get());
  upd();
  EXPECT_EQ(error_line(), "Nothing to update - search first");

  vt.keys("1 Tab 4 Escape");
  find();
  // Read before upd() runs, as the reference for every column the change should leave alone.
  RsPump before = *stored(1, 4);
  vt.check([&] {
    EXPECT_EQ(cursor_field(), "rspf_class") << "the key is never entered";
    EXPECT_EQ(shown("prod_desc"), "B20 Biodiesel Blend with Clear UL");
  });
  // Three Returns lead from the class to the cross reference. Escape accepts the form, and since
  // 1/4 is a blend pump its formula window opens next.
  play("Return Return Return 099 Escape");
  vt.check([&] {  // the stored formula to start from
    EXPECT_EQ(shown("rspf_blnd_pumpnum1", "dispmnt2"), "    2");
    EXPECT_EQ(shown("rspf_blnd_perc1", "dispmnt2"), " 80");
    EXPECT_EQ(shown("rspf_blnd_perc3", "dispmnt2"), "  0");
    EXPECT_EQ(shown("product2_desc", "dispmnt2"), "Biodiesel B100 Clear");
  });
  // Accepts the stored formula unchanged; without this second Escape upd() would still be waiting
  // in the window.
  play("Escape");
  upd();
  EXPECT_EQ(vt.keys_left(), 0);
  RsPump expected = before;
  expected.rspf_pos_xref = "099";
  EXPECT_EQ(row_text(*stored(1, 4)), row_text(expected))
      << "carried fields, the key and the sequence 2 written back as read";
  EXPECT_EQ(shown("rspf_pos_xref"), "099") << "the screen stays as entered";

  // A cancelled change writes nothing and clears the form; the next change
  // starts from what it left.
  play("Return Return Return 777 C-c");
  upd();
  EXPECT_EQ(row_text(*stored(1, 4)), row_text(expected));
  EXPECT_EQ(shown("rspf_prft_ctr"), "");
  // The form was cleared, but the typed 777 is still in the record, and this entry shows it
  // although the table holds 099.
  vt.check([&] { EXPECT_EQ(shown("rspf_pos_xref"), "777"); });
  play("C-c");
  upd();
  EXPECT_EQ(vt.keys_left(), 0);
  EXPECT_EQ(row_text(*stored(1, 4)), row_text(expected));
}

// Runs through the menu of pump_maint() rather than add() alone, to show that the menu still works
// after the failure.
TEST_P(PumpEntryTest, AFailedInsertIsReportedAndTheProgramGoesOn) {
  play("a");
  play(kNewBlendPump);
  // Another user stores the same key while the formula is being entered.
  vt.check([&] {
    // The moment matters: the main form has already accepted key 1/10 as free, so the clash is met
    // only by the insert itself. Stored any earlier, the pump would be refused as already in the
    // system.
    db.exec("INSERT INTO rs_pump (rspf_prft_ctr, rspf_pumpnum, rspf_blend) VALUES (1, 10, 'N')");
  });
  play("2 Return 60 Return 3 Return 40 Escape");
  vt.check([&] {
    EXPECT_EQ(error_line(), "Could not insert new record ...");
    auto row = stored(1, 10);
    ASSERT_TRUE(row);
    // The other user's insert gave no class, so a BLEND here would mean that the typed pump had
    // overwritten it.
    EXPECT_TRUE(row->rspf_class.is_null()) << "the other user's pump stands";
    // The pump typed is in the entry again, for another key or to be dropped.
    EXPECT_EQ(cursor_field(), "rspf_prft_ctr");
    EXPECT_EQ(shown("rspf_pumpnum"), "   10");
    EXPECT_EQ(shown("rspf_class"), "BLEND");
  });
  play("C-c");
  vt.check([&] { EXPECT_EQ(shown("rspf_pumpnum"), "") << "dropped"; });
  play("f Escape");  // the program goes on
  vt.check([&] { EXPECT_EQ(key_of(mv_rs_pump), "1/1"); });
  // Leaves the menu, which lets pump_maint() return.
  play("e");
  pump_maint();
  EXPECT_EQ(vt.keys_left(), 0);
  // The six pumps of the fixture and the other user's 1/10.
  EXPECT_EQ(pump_count(), 7);
}

// Runs each test above once for every database backend that testdb::backends() lists.
INSTANTIATE_TEST_SUITE_P(Backends, PumpEntryTest, ::testing::ValuesIn(testdb::backends()),
                         testdb::param_name);

}  // namespace
}  // namespace dispmnt::testing
