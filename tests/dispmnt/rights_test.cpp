// The rights of the database user, as a store's administrator gives them.
// A user who may only read (on PostgreSQL a login of grants.sql's reader
// role, on SQLite a read-only database file) finds and browses pumps, and
// each Add, Change and Delete is one line with the database's own reason:
// nothing stored, no history, the entry kept, the program going on. A login
// of grants.sql's clerk role does all of it, and runs bdsched.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "pump_fixture.h"
#include "support/private_server.h"

namespace dispmnt::testing {
namespace {

const std::string kAddPump9 =
    "a 1 Return 9 Return gas Return UNL87 Return n Return 001 Return T1 Return retail Return "
    "3.299 Return 100.5 Return 331.65 Escape";

class RightsTest : public PumpTest {
 protected:
  using PumpTest::PumpTest;

  // Find, then Change, Delete and Add, each refused with `reason`; browsing
  // goes on.
  void every_write_refused(const std::string& reason) {
    show_main_form();
    const std::string pump_1_1 = row_text(*stored(1, 1));
    play("f 1 Escape");
    vt.check([&] { EXPECT_EQ(key_of(mv_rs_pump), "1/1"); });
    play("c Return Return Return 066 Escape");
    vt.check([&] {
      EXPECT_EQ(error_line(), "You may not change pumps: " + reason);
      EXPECT_EQ(row_text(*stored(1, 1)), pump_1_1);
      EXPECT_EQ(shown("rspf_pos_xref"), "066") << "the entry kept";
      EXPECT_EQ(mv_rs_pump.rspf_pos_xref.clipped(), "066");
    });
    play("d y");
    vt.check([&] {
      EXPECT_EQ(error_line(), "You may not delete pumps: " + reason);
      EXPECT_TRUE(stored(1, 1));
      EXPECT_EQ(shown("rspf_pumpnum"), "    1");
    });
    play(kAddPump9);
    vt.check([&] {
      EXPECT_EQ(error_line(), "You may not add pumps: " + reason);
      EXPECT_EQ(cursor_field(), "rspf_prft_ctr") << "in the entry again";
      EXPECT_EQ(shown("rspf_last_dol"), "        331.65");
      EXPECT_FALSE(stored(1, 9));
    });
    play("C-c n");
    vt.check([&] {
      EXPECT_EQ(error_line(), "");
      EXPECT_EQ(key_of(mv_rs_pump), "1/2");
    });
    play("e");
    pump_maint();
    EXPECT_EQ(vt.keys_left(), 0);
    EXPECT_EQ(pump_count(), 6);
    EXPECT_EQ(history_count(), 0);
  }
};

// A rule of the table (a store's own: prices above zero, pumps retired
// rather than deleted) refuses a save: one line with the rule's own words,
// nothing stored, the entry kept.
TEST_P(RightsTest, ARuleOfTheTableRefusesTheSaveInItsOwnWords) {
  if (GetParam() == testdb::Backend::SQLite) {
    db.exec(
        "CREATE TRIGGER price_rule BEFORE UPDATE ON rs_pump WHEN NEW.rspf_last_price <= 0 "
        "BEGIN SELECT RAISE(ABORT, 'a price must be above zero'); END;"
        "CREATE TRIGGER add_rule BEFORE INSERT ON rs_pump WHEN NEW.rspf_last_price <= 0 "
        "BEGIN SELECT RAISE(ABORT, 'a price must be above zero'); END;"
        "CREATE TRIGGER retire_rule BEFORE DELETE ON rs_pump "
        "BEGIN SELECT RAISE(ABORT, 'pumps are retired, not deleted'); END");
  } else {
    db.exec(
        "CREATE FUNCTION price_rule() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "IF NEW.rspf_last_price <= 0 THEN RAISE EXCEPTION 'a price must be above zero' USING "
        "ERRCODE = 'check_violation'; END IF; RETURN NEW; END $$;"
        "CREATE TRIGGER price_rule BEFORE INSERT OR UPDATE ON rs_pump FOR EACH ROW EXECUTE "
        "FUNCTION price_rule();"
        "CREATE FUNCTION retire_rule() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "RAISE EXCEPTION 'pumps are retired, not deleted' USING ERRCODE = 'restrict_violation'; "
        "END $$;"
        "CREATE TRIGGER retire_rule BEFORE DELETE ON rs_pump FOR EACH ROW EXECUTE FUNCTION "
        "retire_rule()");
  }
  show_main_form();
  const std::string pump_1_1 = row_text(*stored(1, 1));
  play("f 1 Escape c Return Return Return Return Return Return 0 Escape");
  vt.check([&] {
    EXPECT_EQ(error_line(), "Not saved: a price must be above zero");
    EXPECT_EQ(row_text(*stored(1, 1)), pump_1_1);
    EXPECT_EQ(shown("rspf_last_price"), "     0.0000") << "the entry kept";
  });
  play("d y");
  vt.check([&] {
    EXPECT_EQ(error_line(), "Not deleted: pumps are retired, not deleted");
    EXPECT_TRUE(stored(1, 1));
  });
  play(
      "a 1 Return 9 Return gas Return UNL87 Return n Return 001 Return T1 Return retail Return "
      "0 Escape");
  vt.check([&] {
    EXPECT_EQ(error_line(), "Not saved: a price must be above zero");
    EXPECT_EQ(cursor_field(), "rspf_prft_ctr") << "in the entry again";
    EXPECT_FALSE(stored(1, 9));
  });
  // The price mended, the accept key saves it.
  play("Up Up Up 3.299 Escape");
  vt.check([&] {
    EXPECT_EQ(error_line(), "");
    ASSERT_TRUE(stored(1, 9));
    EXPECT_EQ(stored(1, 9)->rspf_last_price.to_text(), "3.2990");
  });
  play("e");
  pump_maint();
  EXPECT_EQ(vt.keys_left(), 0);
  EXPECT_EQ(history_count(), 1) << "the add's alone";
}

INSTANTIATE_TEST_SUITE_P(Backends, RightsTest, ::testing::ValuesIn(testdb::backends()),
                         testdb::param_name);

using ReadOnlyFileTest = RightsTest;

TEST_P(ReadOnlyFileTest, EveryWriteIsRefusedWithTheReason) {
  testdb::ReadOnlyFile read_only(db);
  every_write_refused("attempt to write a readonly database");
}

INSTANTIATE_TEST_SUITE_P(SQLite, ReadOnlyFileTest, ::testing::Values(testdb::Backend::SQLite),
                         testdb::param_name);

// The roles of grants.sql on a server of the test's own (roles belong to
// the whole server).
class GrantsTest : public testdb::PrivateServerHolder, public RightsTest {
 protected:
  GrantsTest() : RightsTest(false, server.url()) {
    std::ifstream in(DUNMARIS_SOURCE_DIR "/platform/schema/grants.sql");
    std::stringstream script;
    script << in.rdbuf();
    db.exec(script.str());
    db.exec(
        "CREATE ROLE alice LOGIN IN ROLE dunmaris_clerk;"
        "CREATE ROLE trainee LOGIN IN ROLE dunmaris_reader");
  }

  // The test database's URL as the login `role`.
  std::string url_as(const std::string& role) const {
    // The private server's URL ends in the user the tests connect as.
    const std::string& url = db.url();
    return url.substr(0, url.rfind("user=")) + "user=" + role;
  }
  void connect_as(const std::string& role) {
    rt::disconnect();
    ::setenv("DATABASE_URL", url_as(role).c_str(), 1);
    ASSERT_EQ(rt::try_connect("dunmaris"), 0) << rt::sqlca.sqlerrm;
    ASSERT_EQ(rt::database_user(), role);
  }
};

TEST_P(GrantsTest, TheReaderRoleReadsAndEveryWriteIsRefusedWithTheReason) {
  connect_as("trainee");
  every_write_refused("permission denied for table rs_pump");
}

TEST_P(GrantsTest, TheClerkRoleAddsChangesAndDeletes) {
  connect_as("alice");
  show_main_form();
  play("f 1 Escape c Return Return Return 066 Escape");
  vt.check([&] {
    EXPECT_EQ(error_line(), "");
    EXPECT_EQ(stored(1, 1)->rspf_pos_xref.clipped(), "066");
  });
  play("d y");
  vt.check([&] { EXPECT_FALSE(stored(1, 1)); });
  play(kAddPump9);
  vt.check([&] {
    EXPECT_EQ(error_line(), "");
    EXPECT_TRUE(stored(1, 9));
  });
  play("e");
  pump_maint();
  EXPECT_EQ(vt.keys_left(), 0);
  rt::Integer n;
  rt::select_one("SELECT count(*) FROM rs_pump_audit WHERE rspa_db_user = 'alice'", {},
                 rt::into(n));
  EXPECT_EQ(n.get(), 3) << "the change, the delete and the add, each in the history";
}

TEST_P(GrantsTest, BdschedRunsAsAClerk) {
  const char* bin = std::getenv("DUNMARIS_BIN_DIR");
  ASSERT_TRUE(bin && *bin) << "DUNMARIS_BIN_DIR names the built programs";
  const std::string state = db.dir() + "/blender";
  const std::string cmd = "env DATABASE_URL='" + url_as("alice") + "' HOME='" + db.dir() +
                          "' TMPDIR=/tmp '" + bin +
                          "/bdsched' --from 11/01/2026 --to 11/30/2026 --products B05,B20,D05,D20 "
                          "--state '" +
                          state + "' >'" + db.dir() + "/out' 2>&1 </dev/null";
  int st = std::system(cmd.c_str());
  std::ifstream out(db.dir() + "/out");
  std::stringstream said;
  said << out.rdbuf();
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << said.str();
  EXPECT_EQ(said.str().rfind("state file " + state, 0), 0u) << said.str();
}

INSTANTIATE_TEST_SUITE_P(Backends, GrantsTest,
                         ::testing::ValuesIn(testdb::private_server_backends()),
                         testdb::param_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(GrantsTest);

}  // namespace
}  // namespace dispmnt::testing
