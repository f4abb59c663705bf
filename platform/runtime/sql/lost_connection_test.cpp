// A PostgreSQL connection that is lost under a running program (the server
// restarted, the session ended from outside, the server gone): the next
// statement connects again with the same settings; a read runs again, a
// write never does and says whether it may have been made; a server that
// cannot be reached is said at each statement that needs it, and found
// again once it is back. The session is ended from outside with
// pg_terminate_backend(), as a restart ends it; the server is stopped on a
// server of the test's own.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "sql/backend.h"
#include "sql/sql.h"
#include "support/private_server.h"
#include "support/test_database.h"

namespace rt {
namespace {

using testdb::Backend;

const char* const kSchema = R"(
CREATE TABLE pump (
  pc SMALLINT NOT NULL,
  num SMALLINT NOT NULL,
  descr CHAR(30),
  PRIMARY KEY (pc, num)
);
INSERT INTO pump VALUES (1, 1, 'one'), (1, 2, 'two'), (1, 3, 'three');
)";

class LostConnection : public testing::TestWithParam<Backend> {
 protected:
  explicit LostConnection(const std::string& server = "")
      : db_(GetParam(), testdb::Contents::Empty, server) {}
  void SetUp() override {
    if (GetParam() != Backend::Postgres) GTEST_SKIP() << "a file has no connection to lose";
    db_.exec(kSchema);
    admin_ = testdb::other_connection(db_);
    ASSERT_NE(admin_, nullptr);
  }

  std::string ours(const std::string& text) {
    Char<40> v;
    EXPECT_EQ(try_select_one(text, {}, into(v)), 0) << sqlca.sqlerrm;
    return v.clipped();
  }
  std::string pid() { return ours("SELECT pg_backend_pid()"); }

  // Ends every session of this program on the database but the other
  // user's, as a restart of the server does, and waits until they are gone.
  void cut() {
    const std::string others =
        " FROM pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid()";
    testdb::value_of(*admin_, "SELECT count(pg_terminate_backend(pid))" + others);
    for (int i = 0; i < 500 && testdb::value_of(*admin_, "SELECT count(*)" + others) != "0"; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(testdb::value_of(*admin_, "SELECT count(*)" + others), "0");
  }

  int pumps() {
    Integer n;
    EXPECT_EQ(try_select_one("SELECT count(*) FROM pump", {}, into(n)), 0) << sqlca.sqlerrm;
    return int(n.get());
  }

  testdb::TestDatabase db_;
  std::unique_ptr<sql::Backend> admin_;  // the other user
};

TEST_P(LostConnection, AReadRunsAgainOnANewConnectionWithTheSameSettings) {
  set_lock_wait_limit(std::chrono::milliseconds(7000));
  db_.connect();
  set_lock_wait_limit(std::chrono::seconds(10));
  const std::string before = pid();
  EXPECT_EQ(ours("SELECT current_setting('lock_timeout')"), "7s");
  SmallInt n = 2;
  Char<30> descr;
  const char* const kDescr = "SELECT descr FROM pump WHERE num = ?";
  ASSERT_EQ(try_select_one(kDescr, args(n), into(descr)), 0);
  // A scroll cursor on its second row, and a forward cursor read once, whose
  // connection is kept for the next.
  ScrollCursor c;
  c.declare("SELECT num, pc FROM pump ORDER BY pc, num");
  c.open();
  SmallInt at;
  ASSERT_EQ(c.try_fetch_relative(1, into(at)), 0);
  ASSERT_EQ(c.try_fetch_relative(1, into(at)), 0);
  Cursor f;
  f.declare("SELECT num FROM pump ORDER BY num");
  std::vector<int> nums;
  for (auto row : f.each({}, into(at))) nums.push_back(at.get());
  const long prepared = prepare_count();

  cut();
  // The statement prepared before, run again on the new connection.
  descr.set_null();
  EXPECT_EQ(try_select_one(kDescr, args(n), into(descr)), 0) << sqlca.sqlerrm;
  EXPECT_EQ(descr.clipped(), "two");
  EXPECT_EQ(prepare_count(), prepared) << "the runtime's statements stay as they are";
  EXPECT_NE(pid(), before);
  EXPECT_EQ(ours("SELECT current_setting('lock_timeout')"), "7s") << "the same settings";
  EXPECT_EQ(ours("SELECT current_setting('DateStyle')"), "ISO, MDY");
  // The scroll cursor goes on from the row it was on.
  EXPECT_EQ(c.try_fetch_relative(1, into(at)), 0) << sqlca.sqlerrm;
  EXPECT_EQ(at.get(), 3);
  EXPECT_EQ(c.try_fetch_relative(-1, into(at)), 0);
  EXPECT_EQ(at.get(), 2);

  cut();
  EXPECT_EQ(c.try_fetch_relative(0, into(at)), 0) << sqlca.sqlerrm;
  EXPECT_EQ(at.get(), 2);
  // A forward cursor's kept connection went too: a new one reads.
  cut();
  std::vector<int> again;
  for (auto row : f.each({}, into(at))) again.push_back(at.get());
  EXPECT_EQ(again, nums);
  // A read snapshot begins on a new connection, having read nothing yet.
  cut();
  {
    ReadSnapshot snapshot;
    EXPECT_EQ(pumps(), 3);
  }
}

TEST_P(LostConnection, AWriteIsNeverRunAgain) {
  const char* const kAdd = "INSERT INTO pump VALUES (2, ?, 'new')";
  auto lost = [](const char* what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(sqlca.sqlcode, err::kConnectionLost);
    EXPECT_EQ(sqlca.sqlerrm.rfind("The connection to the database was lost", 0), 0u)
        << sqlca.sqlerrm;
  };
  // A statement on its own, prepared before: not made, and the next one
  // made on a new connection. (One that is prepared only now is prepared on
  // the new connection, and sent there the first time.)
  SmallInt n = 1;
  ASSERT_EQ(try_execute(kAdd, args(n)), 0);
  n = 2;
  cut();
  EXPECT_EQ(try_execute(kAdd, args(n)), err::kConnectionLost);
  lost("a write on its own");
  EXPECT_EQ(pumps(), 4);
  EXPECT_EQ(try_execute(kAdd, args(n)), 0) << sqlca.sqlerrm;
  EXPECT_EQ(pumps(), 5);

  // A write transaction lost at its begin, in the middle, or before its
  // commit was sent: nothing of it made, and said so.
  cut();
  {
    Transaction t(try_begin);
    EXPECT_FALSE(t.active());
    lost("the begin");
  }
  n = 3;
  {
    Transaction t(try_begin);
    ASSERT_TRUE(t.active()) << sqlca.sqlerrm;
    ASSERT_EQ(try_execute(kAdd, args(n)), 0);
    cut();
    n = 4;
    EXPECT_EQ(try_execute(kAdd, args(n)), err::kConnectionLost);
    lost("a statement in it");
    EXPECT_EQ(t.try_commit(), err::kConnectionLost);
  }
  EXPECT_EQ(pumps(), 5);
  {
    Transaction t(try_begin);
    ASSERT_TRUE(t.active()) << sqlca.sqlerrm;
    ASSERT_EQ(try_execute(kAdd, args(n)), 0);
    cut();
    EXPECT_EQ(t.try_commit(), err::kConnectionLost);
    lost("before the commit");
  }
  EXPECT_EQ(pumps(), 5);

  // Lost while the commit was on its way (a check deferred to the commit
  // that takes its time): whether it was made is not known.
  db_.exec(
      "CREATE FUNCTION slow() RETURNS trigger LANGUAGE plpgsql AS "
      "'BEGIN PERFORM pg_sleep(60); RETURN NULL; END';"
      "CREATE CONSTRAINT TRIGGER slow AFTER INSERT ON pump DEFERRABLE INITIALLY DEFERRED "
      "FOR EACH ROW EXECUTE FUNCTION slow()");
  {
    Transaction t(try_begin);
    ASSERT_TRUE(t.active()) << sqlca.sqlerrm;
    ASSERT_EQ(try_execute(kAdd, args(n)), 0);
    std::atomic<bool> cut_done = false;
    std::thread committing([&] {
      const std::string at_commit =
          "FROM pg_stat_activity WHERE datname = current_database() AND query = 'COMMIT' AND "
          "state = 'active'";
      for (int i = 0; i < 2000 && testdb::value_of(*admin_, "SELECT count(*) " + at_commit) != "1";
           ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      testdb::value_of(*admin_, "SELECT count(pg_terminate_backend(pid)) " + at_commit);
      cut_done = true;
    });
    EXPECT_EQ(t.try_commit(), err::kCommitUnknown);
    committing.join();
    EXPECT_TRUE(cut_done);
    EXPECT_NE(sqlca.sqlerrm.find("whether the transaction was made is not known"),
              std::string::npos)
        << sqlca.sqlerrm;
  }
  EXPECT_EQ(pumps(), 5) << "the session ended before the commit was made";
}

INSTANTIATE_TEST_SUITE_P(Backends, LostConnection, testing::ValuesIn(testdb::backends()),
                         testdb::param_name);

// A server that goes away for good, on a server of the test's own.
class ServerGone : public testdb::PrivateServerHolder, public LostConnection {
 protected:
  ServerGone() : LostConnection(server.url()) {}
};

TEST_P(ServerGone, ARestartIsALostConnection) {
  server.restart();
  {
    Transaction t(try_begin);
    EXPECT_EQ(sqlca.sqlcode, err::kConnectionLost) << sqlca.sqlerrm;
  }
  EXPECT_EQ(pumps(), 3);
  server.restart();
  EXPECT_EQ(pumps(), 3) << sqlca.sqlerrm;
}

TEST_P(ServerGone, IsSaidAtEachStatementAndFoundAgainWhenBack) {
  server.stop();
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    Integer n;
    EXPECT_EQ(try_select_one("SELECT count(*) FROM pump", {}, into(n)), err::kConnect);
    EXPECT_EQ(sqlca.sqlerrm.rfind("The database cannot be reached: ", 0), 0u) << sqlca.sqlerrm;
    EXPECT_EQ(try_execute("DELETE FROM pump"), err::kConnect);
  }
  // The standard error check ends the program on it, or, in a program going
  // on without its database, throws for the menu to catch.
  {
    FaultTrap trap;
    EXPECT_THROW(execute("DELETE FROM pump"), FaultException);
    going_on_without_database(true);
    EXPECT_THROW(execute("DELETE FROM pump"), DatabaseUnreachable);
    going_on_without_database(false);
  }
  server.start();
  EXPECT_EQ(pumps(), 3) << sqlca.sqlerrm;
}

INSTANTIATE_TEST_SUITE_P(Backends, ServerGone, testing::ValuesIn(testdb::private_server_backends()),
                         testdb::param_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ServerGone);

}  // namespace
}  // namespace rt
