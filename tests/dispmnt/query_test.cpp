// Finding and browsing pumps: criteria on each kind of field, the join to
// the product header, both ends of the rows found, a row that cannot be
// read, and the descriptions shown beside each code.
#include "screen/query.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pump_fixture.h"

namespace dispmnt::testing {
namespace {

class PumpQueryTest : public PumpTest {
 protected:
  PumpQueryTest() { show_main_form(); }

  // Runs Find with `criteria` typed into the field at `position` of the
  // query (0 the profit center ... 10 the amount) and gives the keys of
  // every pump found, in the order browsed.
  std::vector<std::string> found(int position, const std::string& criteria) {
    vt.press(rt::key::Tab, position);
    play(criteria);
    vt.press(rt::key::Escape);
    find();
    std::vector<std::string> keys;
    if (mv_queried == 0) return keys;
    keys.push_back(key_of(mv_rs_pump));
    while (fetch_data(1)) keys.push_back(key_of(mv_rs_pump));
    return keys;
  }
};

using Keys = std::vector<std::string>;

TEST_P(PumpQueryTest, FindByExampleOnEachKindOfField) {
  struct Case {
    int position;
    const char* criteria;
    Keys keys;
  } cases[] = {
      // A pump whose product has no header (1/5) is never found.
      {0, "", {"1/1", "1/2", "1/3", "1/4", "3/1"}},
      {0, "1", {"1/1", "1/2", "1/3", "1/4"}},
      {1, ">=3", {"1/3", "1/4"}},
      {2, "dsl", {"1/2", "1/3"}},  // upshifted as typed
      {3, "B*", {"1/3", "1/4"}},   // the product code, not the link
      {3, "UNL87|ULSD", {"1/1", "1/2", "3/1"}},
      {4, "Y", {"1/4"}},
      {5, "0[12]?", {"1/2", "1/3", "1/4"}},
      {6, "T1", {"1/1", "3/1"}},
      {6, "=", {"1/4"}},
      {7, "HIGHWAY", {"1/2", "1/3", "1/4"}},
      {8, ">4", {"1/3"}},
      {9, "600:1000", {"1/1", "1/4"}},
      {10, "<100", {"1/3", "3/1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.position) + " " + c.criteria);
    EXPECT_EQ(found(c.position, c.criteria), c.keys);
    EXPECT_EQ(mv_queried.get(), 1);
    EXPECT_EQ(vt.keys_left(), 0);
  }

  SCOPED_TRACE("nothing found");
  EXPECT_EQ(found(3, "112"), Keys{}) << "a product link is no product code";
  EXPECT_EQ(mv_queried.get(), 0);
  EXPECT_EQ(error_line(), "No rows found");
  EXPECT_EQ(shown("rspf_prft_ctr"), "") << "the form stays cleared";
}

TEST_P(PumpQueryTest, APriceOfManyDigitsIsOutOfRangeNotAnotherPrice) {
  db.exec(
      "UPDATE rs_pump SET rspf_last_price = 0.0016 WHERE rspf_prft_ctr = 1 AND rspf_pumpnum = 2");
  vt.press(rt::key::Tab, 8);
  vt.type("12386278155922160070066835710516362897");
  vt.press(rt::key::Escape);
  vt.check([&] {
    EXPECT_EQ(error_line(),
              "Value out of range for this field: 12386278155922160070066835710516362897");
    EXPECT_EQ(cursor_field(), "rspf_last_price");
  });
  vt.press(rt::key::Interrupt);
  find();
  EXPECT_EQ(mv_queried.get(), 0) << "no pump found, least of all the one priced 0.0016";
  EXPECT_EQ(vt.keys_left(), 0);
}

TEST_P(PumpQueryTest, CriteriaInSeveralFieldsAndALongCondition) {
  // Profit center and class together.
  vt.keys("1 Tab Tab D S L Escape");
  find();
  EXPECT_EQ(key_of(mv_rs_pump), "1/2");
  EXPECT_TRUE(fetch_data(1));
  EXPECT_EQ(key_of(mv_rs_pump), "1/3");
  EXPECT_FALSE(fetch_data(1));

  // A condition longer than 512 characters is taken whole.
  std::string many;
  for (int i = 0; i < 100; ++i) many += "9|";
  many += "1";
  ASSERT_LE(many.size(), size_t(rt::QueryByExample::kMaxCriteria));
  vt.type(many);  // profit center 9 a hundred times, then 1 at the very end
  vt.press(rt::key::Tab);
  vt.type("4");
  vt.press(rt::key::Escape);
  find();
  EXPECT_EQ(mv_queried.get(), 1);
  EXPECT_EQ(key_of(mv_rs_pump), "1/4");
}

TEST_P(PumpQueryTest, BrowsingStopsAtBothEnds) {
  play("f Escape");
  play("p");
  vt.check([&] {
    EXPECT_EQ(error_line(), "No more rows in that direction");
    EXPECT_EQ(shown("rspf_pumpnum"), "    1") << "the first pump stays";
  });
  play("n n n n");
  vt.check([&] { EXPECT_EQ(shown("rspf_prft_ctr"), "    3"); });
  play("n");
  vt.check([&] {
    EXPECT_EQ(error_line(), "No more rows in that direction");
    EXPECT_EQ(key_of(mv_rs_pump), "3/1");
    EXPECT_EQ(shown("rspf_prft_ctr"), "    3");
    EXPECT_EQ(shown("ivh_product"), "UNL87");
  });
  play("p");
  vt.check([&] { EXPECT_EQ(shown("rspf_pumpnum"), "    4"); });
  play("e");
  pump_maint();
  EXPECT_EQ(vt.keys_left(), 0);
}

TEST_P(PumpQueryTest, APumpIsShownWithItsDescriptions) {
  vt.keys("1 Tab 4 Escape");
  find();
  struct Shown {
    const char* field;
    std::string text;
  } const expected[] = {
      {"rspf_prft_ctr", "    1"},
      {"prft_name", "North Store"},
      {"rspf_pumpnum", "    4"},
      {"rspf_class", "BLEND"},
      {"pump_class_desc", std::string("Blender Dispenser Mixing at the Nozzle").substr(0, 37)},
      {"ivh_product", "B20"},
      {"prod_desc", std::string("B20 Biodiesel Blend with Clear ULSD").substr(0, 33)},
      {"rspf_blend", "Y"},
      {"rspf_pos_xref", "012"},
      {"rspf_tank_nbr", ""},
      {"rspf_use_g", "HIGHWAY"},
      {"tu_description", "Highway Use Diesel, Fully Taxed"},
      {"rspf_last_price", "     3.8990"},
      {"rspf_last_gal", "       650.00"},
      {"rspf_last_dol", "       2600.00"},
  };
  for (const Shown& s : expected) EXPECT_EQ(shown(s.field), s.text) << s.field;
  EXPECT_EQ(mv_product.clipped(), "B20");
  EXPECT_EQ(mv_tax_class.clipped(), "CLEAR");

  // The current pump read again; a profit center without its row shows a
  // blank name and the rest as usual.
  EXPECT_TRUE(fetch_data(0));
  EXPECT_EQ(shown("rspf_pumpnum"), "    4");
  vt.keys("3 Escape");
  find();
  EXPECT_EQ(shown("prft_name"), "");
  EXPECT_EQ(shown("pump_class_desc"), "Gasoline Dispenser");
}

TEST_P(PumpQueryTest, DescriptionLookups) {
  struct Case {
    const char* name;
    std::function<void()> set;
    const char* key;
    const char* field;
    std::string text;
    int sqlcode;
  } const cases[] = {
      {"profit center", [] { mv_rs_pump.rspf_prft_ctr = 1; }, "rspf_prft_ctr", "prft_name",
       "North Store", 0},
      {"profit center name longer than its field", [] { mv_rs_pump.rspf_prft_ctr = 2; },
       "rspf_prft_ctr", "prft_name", "Cadillac Truck Stop and Convenience M", 0},
      {"profit center without its row", [] { mv_rs_pump.rspf_prft_ctr = 3; }, "rspf_prft_ctr",
       "prft_name", "", 100},
      {"pump class", [] { mv_rs_pump.rspf_class = "DSL"; }, "rspf_class", "pump_class_desc",
       "Diesel Dispenser", 0},
      {"unknown pump class", [] { mv_rs_pump.rspf_class = "XX"; }, "rspf_class", "pump_class_desc",
       "", 100},
      {"NULL pump class", [] { mv_rs_pump.rspf_class.set_null(); }, "rspf_class", "pump_class_desc",
       "", 100},
      {"product", [] { mv_product = "ULSD"; }, "ivh_product", "prod_desc",
       "Ultra Low Sulfur Diesel #2 Clear", 0},
      {"use group of the product's tax class", [] { mv_rs_pump.rspf_use_g = "HIGHWAY"; },
       "rspf_use_g", "tu_description", "Highway Use Diesel, Fully Taxed", 0},
      {"use group only of another tax class", [] { mv_rs_pump.rspf_use_g = "RETAIL"; },
       "rspf_use_g", "tu_description", "", 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.set();
    display_desc(c.key);
    EXPECT_EQ(rt::sqlca.sqlcode, c.sqlcode);
    EXPECT_EQ(shown(c.field), c.text);
  }

  // The product lookup sets the link and the tax class, and the use group
  // lookup follows the new class; a product not found leaves both.
  mv_product = "B100";
  display_desc("ivh_product");
  EXPECT_EQ(mv_rs_pump.rspf_prodlnk.get(), 103);
  EXPECT_EQ(mv_tax_class.clipped(), "BIOC");
  mv_rs_pump.rspf_use_g = "HIGHWAY";
  display_desc("rspf_use_g");
  EXPECT_EQ(shown("tu_description"), "Highway Use Biodiesel, Fully Taxed");
  mv_product = "NOPE";
  display_desc("ivh_product");
  EXPECT_EQ(rt::sqlca.sqlcode, 100);
  EXPECT_EQ(shown("prod_desc"), "");
  EXPECT_EQ(mv_rs_pump.rspf_prodlnk.get(), 103);
  EXPECT_EQ(mv_tax_class.clipped(), "BIOC");

  // A name that is no lookup runs nothing.
  rt::sqlca.sqlcode = 42;
  display_desc("rspf_tank_nbr");
  EXPECT_EQ(rt::sqlca.sqlcode, 42);

  // The blend form: the product of a source pump of the same profit center.
  rt::open_form("f2", "dispmnt2");
  rt::display_form("f2");
  mv_rs_pump.rspf_prft_ctr = 1;
  mv_rs_pump.rspf_blnd_pumpnum1 = 2;
  mv_rs_pump.rspf_blnd_pumpnum2 = 5;  // its product has no header
  mv_rs_pump.rspf_blnd_pumpnum3.set_null();
  struct Blend {
    const char* key;
    const char* field;
    std::string text;
    int sqlcode;
  } const blends[] = {
      {"blend_prod1", "product1_desc", "Ultra Low Sulfur Dies", 0},
      {"blend_prod2", "product2_desc", "", 100},
      {"blend_prod3", "product3_desc", "", 100},
  };
  for (const Blend& b : blends) {
    SCOPED_TRACE(b.key);
    display_desc(b.key);
    EXPECT_EQ(rt::sqlca.sqlcode, b.sqlcode);
    EXPECT_EQ(shown(b.field, "dispmnt2"), b.text);
  }
  mv_rs_pump.rspf_prft_ctr = 3;  // pump 2 of another store is no source
  display_desc("blend_prod1");
  EXPECT_EQ(rt::sqlca.sqlcode, 100);
}

TEST_P(PumpQueryTest, ARowThatCannotBeReadIsReportedAndTheProgramGoesOn) {
  if (GetParam() != testdb::Backend::SQLite) GTEST_SKIP() << "needs SQLite's loose column types";
  // A pump number beyond SMALLINT, as only a foreign program could store it.
  db.exec(
      "INSERT INTO rs_pump (rspf_prft_ctr, rspf_pumpnum, rspf_prodlnk, rspf_blend) "
      "VALUES (1, 70000, 121, 'N')");
  vt.keys("1 Escape");
  find();
  EXPECT_TRUE(fetch_data(1));
  EXPECT_TRUE(fetch_data(1));
  EXPECT_TRUE(fetch_data(1));
  EXPECT_EQ(key_of(mv_rs_pump), "1/4");
  EXPECT_FALSE(fetch_data(1));
  EXPECT_EQ(error_line(), "SQL error:-1214");
  EXPECT_EQ(vt.paused(), std::chrono::seconds(2));
  EXPECT_EQ(key_of(mv_rs_pump), "1/4") << "the pump shown stays";
  EXPECT_EQ(shown("rspf_pumpnum"), "    4");
  EXPECT_TRUE(fetch_data(-1));
  EXPECT_EQ(key_of(mv_rs_pump), "1/3");

  // The bad row first: the Find finds nothing.
  vt.keys("Tab > 5 Escape");
  find();
  EXPECT_EQ(mv_queried.get(), 0);
  EXPECT_EQ(error_line(), "No rows found");
  EXPECT_EQ(vt.paused(), std::chrono::seconds(4));
}

TEST_P(PumpQueryTest, AProductGoneSinceTheFindLeavesNoCodeOfAnotherPump) {
  vt.keys("1 Escape");
  find();
  EXPECT_EQ(mv_product.clipped(), "UNL87");
  db.exec("DELETE FROM inv_header WHERE ivh_link = 101");  // the product of pump 1/2
  // The rows are read as the user moves: pump 1/2 is no longer found, and the
  // pump shown has its own product's code.
  EXPECT_TRUE(fetch_data(1));
  EXPECT_EQ(key_of(mv_rs_pump), "1/3");
  EXPECT_EQ(mv_product.clipped(), "B100");
  EXPECT_EQ(shown("ivh_product"), "B100");
  EXPECT_EQ(mv_rs_pump.rspf_prodlnk.get(), 103);
  EXPECT_TRUE(fetch_data(-1));
  EXPECT_EQ(key_of(mv_rs_pump), "1/1");
}

INSTANTIATE_TEST_SUITE_P(Backends, PumpQueryTest, ::testing::ValuesIn(testdb::backends()),
                         testdb::param_name);

}  // namespace
}  // namespace dispmnt::testing
