// Two clerks at the same pumps: the pump shown is read again from the
// database, a Change or Delete writes only over the pump as its clerk read
// it, and a save that waits for the other clerk's says so and gives up after
// the bound with a message, the entry kept. The other clerk is a connection
// of its own to the same database.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "pump_fixture.h"
#include "sql/backend.h"

namespace dispmnt::testing {
namespace {

// Set while the other clerk's statement runs on this thread. The lock wait
// notice is the process's, told on the thread of the statement that runs
// long: while this is set it is the other clerk's (a commit slow on a loaded
// server), which this clerk's program never hears of.
thread_local bool other_clerks_statement = false;

class TwoClerksTest : public PumpTest {
 protected:
  TwoClerksTest() {
    show_main_form();
    program_hook_ = rt::on_lock_wait(nullptr);
    rt::on_lock_wait([this](bool waiting) {
      if (other_clerks_statement) return;
      program_hook_(waiting);
      if (on_told_) on_told_(waiting);
    });
  }
  ~TwoClerksTest() override { rt::on_lock_wait(program_hook_); }

  // Runs `text` as the other clerk; gives its status.
  rt::Status other(const std::string& text) {
    if (!other_) {
      rt::Status s = 0;
      std::string message;
      other_ = rt::sql::open_backend(db.url(), "dunmaris", false, s, message);
      if (!other_) {
        ADD_FAILURE() << "the other clerk cannot connect: " << message;
        return s;
      }
    }
    other_clerks_statement = true;
    std::unique_ptr<rt::sql::BackendStatement> st;
    rt::Status s = other_->prepare(rt::sql::translate(text, other_->dialect()), st);
    long rows = 0;
    if (s == 0) s = st->execute({}, rows);
    other_clerks_statement = false;
    if (s < 0) ADD_FAILURE() << text << ": " << other_->last_message();
    return s;
  }

  // The other clerk's save in progress, holding pump 1/1 (and on SQLite
  // the database's write lock) until other("ROLLBACK").
  void other_holds_pump_1_1() {
    other(GetParam() == testdb::Backend::SQLite ? "BEGIN IMMEDIATE" : "BEGIN");
    other("UPDATE rs_pump SET rspf_make = rspf_make WHERE rspf_prft_ctr = 1 AND rspf_pumpnum = 1");
  }

  // The program's lock wait hook, and what the test hears of the program's
  // notices after it.
  std::function<void(bool)> program_hook_;
  std::function<void(bool)> on_told_;
  // Destroyed before the database, which a connection left open would keep
  // from being dropped.
  std::unique_ptr<rt::sql::Backend> other_;
};

TEST_P(TwoClerksTest, ACancelledAddShowsThePumpAsTheDatabaseHoldsIt) {
  vt.keys("1 Escape");
  find();
  ASSERT_EQ(key_of(mv_rs_pump), "1/1");
  // The price changed to 5.5 and saved.
  play("Return Return Return Return Return Return 5.5 Escape");
  upd();
  ASSERT_EQ(stored(1, 1)->rspf_last_price.to_text(), "5.5000");
  // Add, cancelled at once: the pump is shown as the table holds it.
  play("C-c");
  add();
  EXPECT_EQ(shown("rspf_last_price"), "     5.5000");
  EXPECT_EQ(mv_rs_pump.rspf_last_price.to_text(), "5.5000");
  // A change of another field then keeps the saved price.
  play("Return Return Return 077 Escape");
  upd();
  EXPECT_EQ(stored(1, 1)->rspf_last_price.to_text(), "5.5000");
  EXPECT_EQ(stored(1, 1)->rspf_pos_xref.clipped(), "077");
  // What the other clerk saved meanwhile is shown too.
  other("UPDATE rs_pump SET rspf_last_gal = 1234.50 WHERE rspf_prft_ctr = 1 AND rspf_pumpnum = 1");
  play("C-c");
  add();
  EXPECT_EQ(shown("rspf_last_gal"), "      1234.50");
  EXPECT_EQ(shown("rspf_pos_xref"), "077");

  // The same path after the other clerk deleted the pump: neither the
  // deleted pump nor the cancelled entry is shown.
  other("DELETE FROM rs_pump WHERE rspf_prft_ctr = 1 AND rspf_pumpnum = 1");
  play("1 Return 8 C-c");
  add();
  EXPECT_EQ(shown("rspf_prft_ctr"), "");
  EXPECT_EQ(shown("rspf_pumpnum"), "");
  EXPECT_EQ(shown("rspf_last_gal"), "");
  EXPECT_EQ(error_line(), "This pump was deleted by another user");
  EXPECT_EQ(key_of(mv_rs_pump), "1/1") << "the record is the pump as read, not the entry";
  EXPECT_EQ(mv_queried.get(), 1);
  // Browsing goes on from where the pump stood.
  EXPECT_TRUE(fetch_data(1));
  EXPECT_EQ(key_of(mv_rs_pump), "1/2");
  EXPECT_FALSE(fetch_data(-1)) << "1/1 is gone";
  EXPECT_EQ(pump_count(), 5);
}

// A pump another user deleted can no longer be changed or deleted: whichever
// of Change, Delete and a cancelled Add finds it gone, the menu offers
// neither again until the next Find, while browsing goes on.
TEST_P(TwoClerksTest, APumpDeletedByAnotherUserIsOfferedForNoChangeUntilTheNextFind) {
  const char* const kDeleted = "This pump was deleted by another user";
  auto menu = [&] {
    rt::refresh();
    return vt.line(2);
  };
  struct Case {
    const char* name;
    const char* find;  // the criteria of the Find
    int pumpnum;       // the pump found, which the other clerk deletes
    const char* ours;  // the keys that find it gone
    const char* next;  // the pump Next shows then
  };
  const Case cases[] = {
      {"Change", "1 Tab >1", 2, "c Return Return Return 077 Escape", "1/3"},
      {"Delete", "1 Tab >2", 3, "d y", "1/4"},
      {"Add, cancelled", "1", 1, "a 1 Return 8 C-c", "1/4"},
  };
  for (const Case& c : cases) {
    play(std::string("f ") + c.find + " Escape");
    vt.check([&] {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(key_of(mv_rs_pump), "1/" + std::to_string(c.pumpnum));
      other("DELETE FROM rs_pump WHERE rspf_prft_ctr = 1 AND rspf_pumpnum = " +
            std::to_string(c.pumpnum));
    });
    play(c.ours);
    vt.check([&] {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(error_line(), kDeleted);
      EXPECT_EQ(menu().find("Change"), std::string::npos) << menu();
      EXPECT_EQ(menu().find("Delete"), std::string::npos) << menu();
      EXPECT_NE(menu().find("Next"), std::string::npos) << menu();
    });
    // Browsing goes on; Change and Delete stay away until a Find.
    play("n");
    vt.check([&] {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(key_of(mv_rs_pump), c.next);
      EXPECT_EQ(menu().find("Change"), std::string::npos) << menu();
    });
  }
  play("f Escape");
  vt.check([&] {
    EXPECT_EQ(menu(), "Codes: Find  Next  Previous  Add  Change  Delete  Exit");
    EXPECT_EQ(key_of(mv_rs_pump), "1/4");
  });
  play("e");
  pump_maint();
  EXPECT_EQ(vt.keys_left(), 0);
  EXPECT_EQ(pump_count(), 3);
}

TEST_P(TwoClerksTest, ChangeAndDeleteWriteOnlyOverThePumpAsTheirClerkReadIt) {
  const char* const kChanged = "This pump was changed by another user; it is shown as it is now";
  const char* const kDeleted = "This pump was deleted by another user";
  struct Step {
    const char* name;
    const char* find;    // the criteria of the Find
    const char* theirs;  // the other clerk's save, once the pump is shown ("" none)
    const char* ours;    // keys of the Change or Delete
    const char* error;   // the error line afterwards
    std::function<void()> also;
  };
  const Step steps[] = {
      {"changed, then Change", "1 Tab 1",
       "UPDATE rs_pump SET rspf_last_price = 9.99 WHERE rspf_prft_ctr = 1 AND rspf_pumpnum = 1",
       "c Return Return Return 077 Escape", kChanged,
       [&] {
         EXPECT_EQ(stored(1, 1)->rspf_last_price.to_text(), "9.9900");
         EXPECT_EQ(stored(1, 1)->rspf_pos_xref.clipped(), "001") << "nothing written";
         EXPECT_EQ(shown("rspf_last_price"), "     9.9900");
         EXPECT_EQ(shown("rspf_pos_xref"), "001");
         EXPECT_EQ(mv_rs_pump.rspf_pos_xref.clipped(), "001");
       }},
      {"Change again, of the pump as it is now", "", "", "c Return Return Return 077 Escape", "",
       [&] {
         EXPECT_EQ(stored(1, 1)->rspf_pos_xref.clipped(), "077");
         EXPECT_EQ(stored(1, 1)->rspf_last_price.to_text(), "9.9900");
       }},
      {"a column the form does not show changed, then Change", "",
       "UPDATE rs_pump SET rspf_cur_price = 4.0 WHERE rspf_prft_ctr = 1 AND rspf_pumpnum = 1",
       "c Return Return Return 088 Escape", kChanged,
       [&] {
         EXPECT_EQ(stored(1, 1)->rspf_cur_price.to_text(), "4.0000");
         EXPECT_EQ(stored(1, 1)->rspf_pos_xref.clipped(), "077");
       }},
      {"deleted, then Change", "1 Tab 2",
       "DELETE FROM rs_pump WHERE rspf_prft_ctr = 1 AND rspf_pumpnum = 2",
       "c Return Return Return 077 Escape", kDeleted,
       [&] {
         EXPECT_FALSE(stored(1, 2)) << "not stored again";
         EXPECT_EQ(shown("rspf_prft_ctr"), "") << "the form is cleared";
       }},
      {"changed, then Delete", "1 Tab 3",
       "UPDATE rs_pump SET rspf_class = 'GAS' WHERE rspf_prft_ctr = 1 AND rspf_pumpnum = 3", "d y",
       kChanged,
       [&] {
         ASSERT_TRUE(stored(1, 3)) << "not deleted";
         EXPECT_EQ(shown("rspf_class"), "GAS");
         EXPECT_EQ(shown("pump_class_desc"), "Gasoline Dispenser");
       }},
      {"deleted, then Delete", "1 Tab 4",
       "DELETE FROM rs_pump WHERE rspf_prft_ctr = 1 AND rspf_pumpnum = 4", "d y", kDeleted,
       [&] {
         EXPECT_FALSE(stored(1, 4));
         EXPECT_EQ(shown("rspf_prft_ctr"), "");
       }},
      {"unchanged, then Delete", "3", "", "d y", "",
       [&] {
         EXPECT_FALSE(stored(3, 1));
         EXPECT_EQ(shown("rspf_prft_ctr"), "");
       }},
  };
  for (const Step& s : steps) {
    if (*s.find) play(std::string("f ") + s.find + " Escape");
    if (*s.theirs) vt.check([&] { other(s.theirs); });
    play(s.ours);
    vt.check([&] {
      SCOPED_TRACE(s.name);
      EXPECT_EQ(error_line(), s.error);
      s.also();
    });
  }
  play("e");
  pump_maint();
  EXPECT_EQ(vt.keys_left(), 0);
  EXPECT_EQ(pump_count(), 3);
}

// The bound on lock waits for one test, and the screen as it was each time
// the program was told of a wait. Each wait is settled by events, not by a
// race of sleeps: a save that must time out waits under a bound well past
// the second of the notice, with the other clerk holding until after it; a
// save that must go through waits under a bound no loaded machine reaches,
// and the other clerk lets go once the program is told of the wait.
class LockWaitsTest : public TwoClerksTest {
 protected:
  static constexpr std::chrono::milliseconds kShortWait{3000};
  static constexpr std::chrono::milliseconds kLongWait{60000};

  LockWaitsTest() {
    wait_bound(kShortWait);
    on_told_ = [this](bool waiting) {
      std::lock_guard<std::mutex> hold(mutex_);
      screens_.push_back({waiting, vt.dump()});
    };
  }
  ~LockWaitsTest() override {
    other_lets_go();
    on_told_ = nullptr;
    rt::set_lock_wait_limit(std::chrono::seconds(10));
  }

  void wait_bound(std::chrono::milliseconds limit) {
    rt::set_lock_wait_limit(limit);
    db.connect();  // the bound takes effect at the connect
  }

  // Whether the program showed the waiting message each time it was told of
  // a wait, and took it away each time it was told of its end (at least
  // once); forgets the screens.
  bool told_while_waiting() {
    std::lock_guard<std::mutex> hold(mutex_);
    bool shown = !screens_.empty() && screens_.size() % 2 == 0;
    for (size_t i = 0; shown && i < screens_.size(); ++i) {
      const auto& [waiting, screen] = screens_[i];
      shown = waiting == (i % 2 == 0) &&
              (screen.find("Waiting for another user ...") != std::string::npos) == waiting;
    }
    screens_.clear();
    return shown;
  }

  // The other clerk's save in progress (begun by the test), ended by
  // ROLLBACK on a thread of its own at other_lets_go(), or at once when
  // `on_notice` and the program is told it waits for it. After 20 s it ends
  // all the same, failing the test: a wait without end fails it instead of
  // hanging it.
  void other_lets_go_when(bool on_notice) {
    let_go_ = false;
    releaser_ = std::thread([this, on_notice] {
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!let_go_ && !(on_notice && told_waiting())) {
        if (std::chrono::steady_clock::now() >= deadline) {
          ADD_FAILURE() << "the other clerk's save was still waited for after 20 s";
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      other("ROLLBACK");
    });
  }
  // Ends the other clerk's save, and waits until it has.
  void other_lets_go() {
    let_go_ = true;
    if (releaser_.joinable()) releaser_.join();
  }

  std::mutex mutex_;
  std::vector<std::pair<bool, std::string>> screens_;  // {waiting, the screen}
  std::atomic<bool> let_go_ = false;
  std::thread releaser_;

 private:
  bool told_waiting() {
    std::lock_guard<std::mutex> hold(mutex_);
    return std::any_of(screens_.begin(), screens_.end(), [](const auto& s) { return s.first; });
  }
};

TEST_P(LockWaitsTest, ASaveWaitsForTheOtherClerksAndSaysSo) {
  wait_bound(kLongWait);
  vt.keys("1 Escape");
  find();
  other_holds_pump_1_1();
  other_lets_go_when(true);
  play("Return Return Return 066 Escape");
  upd();
  other_lets_go();
  EXPECT_TRUE(told_while_waiting());
  EXPECT_EQ(error_line(), "");
  EXPECT_EQ(stored(1, 1)->rspf_pos_xref.clipped(), "066");
}

TEST_P(LockWaitsTest, ASaveThatWaitsPastTheBoundIsReportedAndTheEntryKept) {
  const char* const kTimedOut = "Waited too long for another user; nothing was saved";
  vt.keys("1 Escape");
  find();

  // Change: the entry stays on the screen and in the record, and the next
  // Change starts from it.
  other_holds_pump_1_1();
  other_lets_go_when(false);
  play("Return Return Return 066 Escape");
  upd();
  EXPECT_TRUE(told_while_waiting());
  EXPECT_EQ(error_line(), kTimedOut);
  EXPECT_EQ(stored(1, 1)->rspf_pos_xref.clipped(), "001");
  EXPECT_EQ(shown("rspf_pos_xref"), "066");
  EXPECT_EQ(mv_rs_pump.rspf_pos_xref.clipped(), "066");
  other_lets_go();
  play("Escape");
  upd();
  EXPECT_EQ(error_line(), "");
  EXPECT_EQ(stored(1, 1)->rspf_pos_xref.clipped(), "066");

  // Delete: the pump stays, and the program goes on.
  play("f 1 Escape");
  vt.check([&] {
    other_holds_pump_1_1();
    other_lets_go_when(false);
  });
  play("d y");
  vt.check([&] {
    EXPECT_TRUE(told_while_waiting());
    EXPECT_EQ(error_line(), kTimedOut);
    EXPECT_TRUE(stored(1, 1));
    EXPECT_EQ(shown("rspf_pumpnum"), "    1");
    other_lets_go();
  });
  play("e");
  pump_maint();
  EXPECT_EQ(vt.keys_left(), 0);

  // Add: nothing stored, the pump typed in the entry again; the accept key
  // tries again without a key typed anew, and then it is saved.
  const std::string kAddPump =
      "Return gas Return UNL87 Return n Return 001 Return T1 Return retail Return 3.299 Return "
      "100.5 Return 331.65 Escape";
  auto other_adds = [&](const char* pumpnum) {
    other(GetParam() == testdb::Backend::SQLite ? "BEGIN IMMEDIATE" : "BEGIN");
    other(std::string("INSERT INTO rs_pump (rspf_prft_ctr, rspf_pumpnum, rspf_blend) VALUES (1, ") +
          pumpnum + ", 'N')");
    other_lets_go_when(false);
  };
  other_adds("9");
  play("1 Return 9 " + kAddPump);
  vt.check([&] {
    EXPECT_TRUE(told_while_waiting());
    EXPECT_EQ(error_line(), kTimedOut);
    EXPECT_EQ(cursor_field(), "rspf_prft_ctr") << "in the entry again";
    EXPECT_EQ(shown("rspf_pumpnum"), "    9");
    EXPECT_EQ(shown("rspf_use_g"), "RETAIL");
    EXPECT_EQ(shown("rspf_last_dol"), "        331.65");
    EXPECT_FALSE(stored(1, 9));
    other_lets_go();
  });
  play("Escape");
  add();
  EXPECT_EQ(error_line(), "");
  ASSERT_TRUE(stored(1, 9));
  EXPECT_EQ(stored(1, 9)->rspf_use_g.clipped(), "RETAIL");
  EXPECT_EQ(stored(1, 9)->rspf_last_dol.to_text(), "331.65");
  EXPECT_EQ(mv_queried.get(), 0);

  // The interrupt key drops the pump kept.
  vt.keys("1 Escape");
  find();
  other_adds("8");
  play("1 Return 8 " + kAddPump);
  vt.check([&] {
    EXPECT_EQ(error_line(), kTimedOut);
    EXPECT_EQ(shown("rspf_pumpnum"), "    8");
    other_lets_go();
  });
  play("C-c");
  add();
  EXPECT_TRUE(told_while_waiting());
  EXPECT_EQ(key_of(mv_rs_pump), "1/1") << "the pump of the query, shown again";
  EXPECT_EQ(shown("rspf_pumpnum"), "    1");
  EXPECT_FALSE(stored(1, 8));
  EXPECT_EQ(pump_count(), 7);
}

// Whichever statement of a save meets another user's lock held past the
// bound (the check of the pump, the write itself, or its history row), the
// save gives up the same way: said in one line, nothing of it stored, the
// entry kept, the program going on. On PostgreSQL the other clerk holds a
// lock of each table a save writes in turn; SQLite locks the whole
// database, and the other clerk holds its write lock.
TEST_P(LockWaitsTest, EveryStatementOfASaveGivesUpOnALockTheSameWay) {
  const char* const kTimedOut = "Waited too long for another user; nothing was saved";
  const bool sqlite = GetParam() == testdb::Backend::SQLite;
  const std::vector<std::string> holds =
      sqlite ? std::vector<std::string>{"BEGIN IMMEDIATE"}
             : std::vector<std::string>{"LOCK TABLE rs_pump IN SHARE MODE",
                                        "LOCK TABLE rs_pump_audit IN SHARE MODE"};
  const std::string pump_1_1 = row_text(*stored(1, 1));
  for (const std::string& hold : holds) {
    auto holding = [&] {
      if (!sqlite) other("BEGIN");
      other(hold);
      other_lets_go_when(false);
    };
    auto nothing_saved = [&](const char* what) {
      SCOPED_TRACE(hold + ", " + what);
      EXPECT_EQ(error_line(), kTimedOut);
      EXPECT_EQ(row_text(*stored(1, 1)), pump_1_1);
      EXPECT_FALSE(stored(1, 9));
      EXPECT_EQ(history_count(), 0);
    };
    play("f 1 Tab 1 Escape");
    vt.check(holding);
    play("c Return Return Return 066 Escape");
    vt.check([&] {
      nothing_saved("Change");
      EXPECT_EQ(shown("rspf_pos_xref"), "066") << "the entry kept";
      EXPECT_EQ(mv_rs_pump.rspf_pos_xref.clipped(), "066");
      other_lets_go();
      holding();
    });
    play("d y");
    vt.check([&] {
      nothing_saved("Delete");
      EXPECT_EQ(shown("rspf_pumpnum"), "    1");
      other_lets_go();
      holding();
    });
    play(
        "a 1 Return 9 Return gas Return UNL87 Return n Return 001 Return T1 Return retail Return "
        "3.299 Return 100.5 Return 331.65 Escape");
    vt.check([&] {
      nothing_saved("Add");
      EXPECT_EQ(cursor_field(), "rspf_prft_ctr") << "in the entry again";
      EXPECT_EQ(shown("rspf_pumpnum"), "    9");
      other_lets_go();
    });
    // The run of the menu ends in this round, while the checks' lambdas
    // live.
    play("C-c e");
    pump_maint();
    EXPECT_EQ(vt.keys_left(), 0);
  }
  EXPECT_EQ(pump_count(), 6);
}

INSTANTIATE_TEST_SUITE_P(Backends, TwoClerksTest, ::testing::ValuesIn(testdb::backends()),
                         testdb::param_name);
INSTANTIATE_TEST_SUITE_P(Backends, LockWaitsTest, ::testing::ValuesIn(testdb::backends()),
                         testdb::param_name);

}  // namespace
}  // namespace dispmnt::testing
