// The database server restarted or gone under a running dispmnt, on a
// server of the test's own: the reads after a restart simply run again (the
// pump shown next is the next one), a save whose connection went before its
// commit saves nothing and says so with the entry kept, the next try saves;
// a save whose connection went during its commit asks the clerk to look;
// a server gone for good is one message at each option that needs it, and
// Exit still works.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "pump_fixture.h"
#include "sql/backend.h"
#include "support/private_server.h"

namespace dispmnt::testing {
namespace {

constexpr const char* kLost = "The connection to the database was lost; nothing was saved";

class RestartTest : public testdb::PrivateServerHolder, public PumpTest {
 protected:
  RestartTest() : PumpTest(false, server.url()) { show_main_form(); }

  std::string menu() const {
    rt::refresh();
    return vt.line(2);
  }
};

TEST_P(RestartTest, ReadsRunAgainAfterARestart) {
  play("f 1 Escape");
  vt.check([&] {
    EXPECT_EQ(key_of(mv_rs_pump), "1/1");
    server.restart();
  });
  play("n");
  vt.check([&] {
    EXPECT_EQ(error_line(), "");
    EXPECT_EQ(key_of(mv_rs_pump), "1/2") << "the next pump, not the end of the rows";
    EXPECT_EQ(shown("prod_desc"), "Ultra Low Sulfur Diesel #2 Clear");
    server.restart();
  });
  play("p");
  vt.check([&] {
    EXPECT_EQ(key_of(mv_rs_pump), "1/1");
    server.restart();
  });
  play("f 1 Tab 3 Escape");
  vt.check([&] {
    EXPECT_EQ(key_of(mv_rs_pump), "1/3");
    EXPECT_EQ(shown("pump_class_desc"), "Diesel Dispenser");
    server.restart();
  });
  // A lookup list reads on a connection of its own, kept from the one
  // before: that one is gone too.
  play("a F4 Return Return");
  vt.check([&] {
    EXPECT_EQ(shown("rspf_prft_ctr"), "    1");
    server.restart();
  });
  play("C-c a F4 Return Return");
  vt.check([&] {
    EXPECT_EQ(shown("rspf_prft_ctr"), "    1");
    EXPECT_EQ(error_line(), "");
  });
  play("C-c e");
  pump_maint();
  EXPECT_EQ(vt.keys_left(), 0);
}

TEST_P(RestartTest, ASaveWhoseConnectionWentSavesNothingAndTheNextTrySaves) {
  // The server restarts while the formula of blend pump 1/4 is entered,
  // after the last read of the entry: the save meets the lost connection.
  // (Leaving a source pump's field reads its product: the restart comes
  // after, in the percentage's field.)
  play("f 1 Tab 4 Escape c Return Return Return 077 Escape Return");
  vt.check([&] {
    EXPECT_NE(vt.line(1).find("Blend Pump Formula"), std::string::npos);
    server.restart();
  });
  play("Escape");
  vt.check([&] {
    EXPECT_EQ(error_line(), kLost);
    EXPECT_EQ(stored(1, 4)->rspf_pos_xref.clipped(), "012");
    EXPECT_EQ(mv_rs_pump.rspf_pos_xref.clipped(), "077") << "the entry kept";
    EXPECT_EQ(shown("rspf_pos_xref"), "077");
  });
  play("c Escape Escape");  // Change again, from the entry kept
  vt.check([&] {
    EXPECT_EQ(error_line(), "");
    EXPECT_EQ(stored(1, 4)->rspf_pos_xref.clipped(), "077");
  });

  // An Add: the pump typed is in the entry again, and the accept key saves
  // it.
  play("a 1 Return 10 Return blend Return B20 Return y Return 012 Return Return highway Escape");
  play("2 Return 60 Return 3 Return 40");
  vt.check([&] { server.restart(); });
  play("Escape");
  vt.check([&] {
    EXPECT_EQ(error_line(), kLost);
    EXPECT_EQ(cursor_field(), "rspf_prft_ctr") << "in the entry again";
    EXPECT_EQ(shown("rspf_pumpnum"), "   10");
    EXPECT_FALSE(stored(1, 10));
  });
  play("Escape Escape");
  vt.check([&] {
    EXPECT_EQ(error_line(), "");
    ASSERT_TRUE(stored(1, 10));
    EXPECT_EQ(stored(1, 10)->rspf_blnd_perc1.get(), 60);
  });

  // A Delete confirmed after a restart.
  play("f 1 Tab 2 Escape d");
  vt.check([&] { server.restart(); });
  play("y");
  vt.check([&] {
    EXPECT_EQ(error_line(), kLost);
    EXPECT_TRUE(stored(1, 2));
    EXPECT_EQ(shown("rspf_pumpnum"), "    2");
  });
  play("d y");
  vt.check([&] { EXPECT_FALSE(stored(1, 2)); });
  play("e");
  pump_maint();
  EXPECT_EQ(vt.keys_left(), 0);
  // The change, the add and the delete, each with its history, once.
  EXPECT_EQ(history_count(), 3);
}

TEST_P(RestartTest, ASaveWhoseConnectionWentDuringItsCommitAsksTheClerkToLook) {
  // The other connection's statements may run long on a loaded machine:
  // none of their waits is the program's to show.
  rt::on_lock_wait(nullptr);
  // A check deferred to the commit takes its time; the session is ended
  // meanwhile, as a restart at that moment ends it.
  db.exec(
      "CREATE FUNCTION slow() RETURNS trigger LANGUAGE plpgsql AS "
      "'BEGIN PERFORM pg_sleep(60); RETURN NULL; END';"
      "CREATE CONSTRAINT TRIGGER slow AFTER INSERT ON rs_pump_audit DEFERRABLE INITIALLY "
      "DEFERRED FOR EACH ROW EXECUTE FUNCTION slow()");
  auto admin = testdb::other_connection(db);
  ASSERT_NE(admin, nullptr);
  std::atomic<bool> ended = false;
  std::thread ending([&] {
    const std::string text =
        "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE datname = "
        "current_database() AND query = 'COMMIT' AND state = 'active'";
    for (int i = 0; i < 3000 && !ended; ++i) {
      if (testdb::value_of(*admin, text) == "1")
        ended = true;
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  play("f 1 Tab 1 Escape c Return Return Return 066 Escape");
  vt.check([&] {
    ending.join();
    EXPECT_TRUE(ended);
    EXPECT_EQ(vt.line(23),
              "The connection to the database was lost while saving; Find the pump to see");
    EXPECT_EQ(error_line(), "whether it was saved");
  });
  play("f 1 Tab 1 Escape");
  vt.check([&] {
    EXPECT_EQ(error_line(), "");
    EXPECT_EQ(shown("rspf_pos_xref"), "001") << "the session ended before the commit was made";
  });
  play("e");
  pump_maint();
  if (ending.joinable()) ending.join();
  EXPECT_EQ(vt.keys_left(), 0);
}

TEST_P(RestartTest, AServerGoneForGoodIsOneMessageAtEachOptionAndExitWorks) {
  const std::string kGone = "The database cannot be reached: ";
  play("f 1 Escape");
  vt.check([&] { server.stop(); });
  struct Step {
    const char* name;
    const char* keys;
    const char* error;  // "" for kGone and the database's reason
  } const steps[] = {
      {"Next", "n", ""},
      {"Next again: tried again", "n", ""},
      {"Find", "f Escape", ""},
      {"Add, at its first lookup", "a 1 Return", ""},
      {"Change, at its descriptions", "c", ""},
      {"Delete", "d y", "The database cannot be reached; nothing was saved"},
  };
  for (const Step& st : steps) {
    play(st.keys);
    vt.check([&] {
      SCOPED_TRACE(st.name);
      if (*st.error)
        EXPECT_EQ(error_line(), st.error);
      else
        EXPECT_EQ(error_shown().rfind(kGone, 0), 0u) << error_shown();
      EXPECT_EQ(menu().rfind("Codes:", 0), 0u) << "back in the menu: " << menu();
      EXPECT_EQ(key_of(mv_rs_pump), "1/1") << "the pump of the query stays the current one";
    });
  }
  // Back again: the clerk tries again.
  vt.check([&] { server.start(); });
  play("n");
  vt.check([&] {
    EXPECT_EQ(error_line(), "");
    EXPECT_EQ(key_of(mv_rs_pump), "1/2");
    server.stop();
  });
  play("e");
  pump_maint();
  EXPECT_EQ(vt.keys_left(), 0);
  server.start();  // for the database's removal
}

INSTANTIATE_TEST_SUITE_P(Backends, RestartTest,
                         ::testing::ValuesIn(testdb::private_server_backends()),
                         testdb::param_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(RestartTest);

}  // namespace
}  // namespace dispmnt::testing
