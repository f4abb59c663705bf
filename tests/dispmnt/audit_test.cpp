// The pump history the program writes beside each write: one row for an
// add or a delete, one row for each column a change gave a new value, each
// naming the database user, the system user and the pump, with the time
// filled in by the database; no row for a write that was not made, and no
// write without its row. Read back from rs_pump_audit.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "pump_fixture.h"

namespace dispmnt::testing {
namespace {

class PumpHistoryTest : public PumpTest {
 protected:
  PumpHistoryTest() { show_main_form(); }

  // Every history row, "pump action column old -> new", NULL as "-", sorted.
  static std::vector<std::string> history() {
    rt::Cursor c;
    c.declare(
        "SELECT rspa_prft_ctr, rspa_pumpnum, rspa_action, rspa_column, rspa_old_value, "
        "rspa_new_value FROM rs_pump_audit");
    rt::SmallInt pc, pn;
    rt::Char<6> action;
    rt::Char<18> column;
    rt::Char<30> old_value, new_value;
    auto text = [](const auto& v) { return v.is_null() ? std::string("-") : v.clipped(); };
    std::vector<std::string> out;
    for (auto row : c.each({}, rt::into(pc, pn, action, column, old_value, new_value)))
      out.push_back(pc.to_text() + "/" + pn.to_text() + " " + text(action) + " " + text(column) +
                    " " + text(old_value) + " -> " + text(new_value));
    std::sort(out.begin(), out.end());
    return out;
  }

  // Whether every history row names the users the program runs as and has
  // its time.
  static void expect_users_and_time() {
    const passwd* pw = getpwuid(geteuid());
    ASSERT_NE(pw, nullptr);
    rt::Integer rows, right;
    rt::select_one("SELECT COUNT(*) FROM rs_pump_audit", {}, rt::into(rows));
    rt::Char<32> os_user = pw->pw_name;
    if (rt::database_user().empty()) {
      rt::select_one(
          "SELECT COUNT(*) FROM rs_pump_audit WHERE rspa_os_user = ? AND rspa_db_user IS NULL "
          "AND rspa_when IS NOT NULL",
          rt::args(os_user), rt::into(right));
    } else {
      rt::Char<63> db_user(rt::database_user());
      rt::select_one(
          "SELECT COUNT(*) FROM rs_pump_audit WHERE rspa_os_user = ? AND rspa_db_user = ? "
          "AND rspa_when IS NOT NULL",
          rt::args(os_user, db_user), rt::into(right));
    }
    EXPECT_GT(rows.get(), 0);
    EXPECT_EQ(right.get(), rows.get()) << "rows without their users or their time";
  }
};

TEST_P(PumpHistoryTest, EachWriteLeavesItsRows) {
  struct Step {
    const char* what;
    const char* keys;
    std::vector<std::string> history;  // all of it afterwards
  };
  const Step steps[] = {
      {"add",
       "a 1 Return 9 Return gas Return UNL87 Return n Return 001 Return T1 Return retail Return "
       "3.299 Return 100.5 Return 331.65 Escape",
       {"1/9 add - - -> -"}},
      {"change of the price and the readings",
       "f 1 Tab 2 Escape c Return Return Return Return Return Return 3.7990 Return 4810.5 Escape",
       {"1/2 change rspf_last_gal 4800.00 -> 4810.50",
        "1/2 change rspf_last_price 3.8490 -> 3.7990", "1/9 add - - -> -"}},
      {"change of a code to nothing and back is two changes",
       "c Return Return Return Delete Delete Delete Escape c Return Return Return 077 Escape",
       {"1/2 change rspf_last_gal 4800.00 -> 4810.50",
        "1/2 change rspf_last_price 3.8490 -> 3.7990", "1/2 change rspf_pos_xref - -> 077",
        "1/2 change rspf_pos_xref 010 -> -", "1/9 add - - -> -"}},
      {"change that changes nothing",
       "c Escape",
       {"1/2 change rspf_last_gal 4800.00 -> 4810.50",
        "1/2 change rspf_last_price 3.8490 -> 3.7990", "1/2 change rspf_pos_xref - -> 077",
        "1/2 change rspf_pos_xref 010 -> -", "1/9 add - - -> -"}},
      {"delete",
       "d y",
       {"1/2 change rspf_last_gal 4800.00 -> 4810.50",
        "1/2 change rspf_last_price 3.8490 -> 3.7990", "1/2 change rspf_pos_xref - -> 077",
        "1/2 change rspf_pos_xref 010 -> -", "1/2 delete - - -> -", "1/9 add - - -> -"}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    play(s.keys);
    vt.check([&] { EXPECT_EQ(history(), s.history); });
  }
  play("e");
  pump_maint();
  EXPECT_EQ(vt.keys_left(), 0);
  expect_users_and_time();
}

TEST_P(PumpHistoryTest, AWriteNotMadeLeavesNone) {
  struct Case {
    const char* what;
    const char* keys;
    std::function<void()> meanwhile = [] {};
  };
  const Case cases[] = {
      {"add cancelled", "a 1 Return 9 Return gas C-c"},
      {"add of a key already in the system", "a 1 Return 2 Return C-c"},
      {"change cancelled", "f Escape c Return 099 C-c"},
      {"delete answered No", "f Escape d n"},
      {"delete left by the interrupt key", "f Escape d C-c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    play(c.keys);
  }
  // An insert that fails: another user stores the same key while the
  // formula is entered.
  play("a 1 Return 10 Return blend Return B20 Return y Return 012 Return Return highway Escape");
  vt.check([&] {
    db.exec("INSERT INTO rs_pump (rspf_prft_ctr, rspf_pumpnum, rspf_blend) VALUES (1, 10, 'N')");
  });
  play("2 Return 60 Return 3 Return 40 Escape");
  vt.check([&] { EXPECT_EQ(error_line(), "Could not insert new record ..."); });
  play("C-c e");  // the pump, kept in the entry, dropped
  pump_maint();
  EXPECT_EQ(vt.keys_left(), 0);
  EXPECT_EQ(history(), std::vector<std::string>{});
  EXPECT_EQ(pump_count(), 7) << "only the other user's pump was added";
}

TEST_P(PumpHistoryTest, AWriteWhoseHistoryCannotBeWrittenStoresNothing) {
  // A database made before the pump history, not upgraded: the program
  // stops with the database's message, and the pump is as it was.
  db.exec("DROP TABLE rs_pump_audit");
  const RsPump before = *stored(1, 2);
  struct Case {
    const char* what;
    const char* keys;
  };
  const Case cases[] = {
      {"add",
       "a 1 Return 9 Return gas Return UNL87 Return n Return 001 Return T1 Return retail Return "
       "3.299 Return 100.5 Return 331.65 Escape"},
      {"change", "f 1 Tab 2 Escape c Return Return Return Return Return Return 3.7990 Escape"},
      {"delete", "f 1 Tab 2 Escape d y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    play(c.keys);
    try {
      pump_maint();
      ADD_FAILURE() << "the program went on";
    } catch (const rt::FaultException& e) {
      EXPECT_NE(e.fault.message.find("rs_pump_audit"), std::string::npos) << e.what();
    }
    EXPECT_EQ(vt.keys_left(), 0);
    EXPECT_FALSE(stored(1, 9));
    ASSERT_TRUE(stored(1, 2));
    EXPECT_EQ(row_text(*stored(1, 2)), row_text(before));
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, PumpHistoryTest, ::testing::ValuesIn(testdb::backends()),
                         testdb::param_name);

}  // namespace
}  // namespace dispmnt::testing
