// What the program tests rely on of their test databases beyond making one:
// the end of a PostgreSQL test database.
#include "support/test_database.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "sql/backend.h"
#include "sql/sql.h"
#include "value/value.h"

namespace {

using testdb::Backend;

// One statement on another user's connection.
rt::Status run(rt::sql::Backend& b, const std::string& text) {
  std::unique_ptr<rt::sql::BackendStatement> st;
  rt::Status s = b.prepare(rt::sql::translate(text, b.dialect()), st);
  long rows = 0;
  return s < 0 ? s : st->execute({}, rows);
}

class TestDatabaseEnd : public ::testing::TestWithParam<Backend> {};

// The drop of a PostgreSQL test database at the end of a test may wait: here
// for a lock that another session holds on the database, on a loaded machine
// for the server itself. The pump maintenance's hook for lock waits, which a
// test leaves in place, writes on the test's terminal, closed by then: the
// drop tells it nothing, and still drops the database once the wait is over.
TEST_P(TestDatabaseEnd, ADropThatWaitsTellsNoLockWait) {
  if (GetParam() != Backend::Postgres) GTEST_SKIP() << "an SQLite test database is a file";
  std::vector<bool> told;
  // The hook this test puts in place goes with it, whatever fails.
  struct HookBack {
    std::function<void(bool)> before;
    ~HookBack() { rt::on_lock_wait(std::move(before)); }
  } hook_back{rt::on_lock_wait([&](bool waiting) { told.push_back(waiting); })};
  auto db = std::make_unique<testdb::TestDatabase>(GetParam(), testdb::Contents::Empty);
  rt::Char<63> name;
  ASSERT_EQ(rt::select_one("SELECT current_database()", {}, rt::into(name)), 0);

  // Another session, on the server's own database, holds a lock on the test
  // database (a comment on it, in an open transaction) for a second and a
  // half, longer than a wait may run untold.
  const std::string server = std::getenv("DUNMARIS_TEST_PG_URL");
  rt::Status s = 0;
  std::string message;
  auto other = rt::sql::open_backend(server, "postgres", false, s, message);
  ASSERT_NE(other, nullptr) << message;
  for (const std::string& text :
       {std::string("BEGIN"),
        std::string("COMMENT ON DATABASE ").append(name.clipped()).append(" IS 'held'")})
    ASSERT_EQ(run(*other, text), 0) << text << ": " << other->last_message();
  std::thread holder([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(run(*other, "COMMIT"), 0) << other->last_message();
  });
  auto start = std::chrono::steady_clock::now();
  db.reset();
  double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  holder.join();

  EXPECT_GE(waited, 1.4) << "the drop waited for the other session";
  EXPECT_EQ(told, std::vector<bool>{}) << "the drop told the lock wait";
  ::setenv("DATABASE_URL", server.c_str(), 1);
  ASSERT_EQ(rt::try_connect("postgres"), 0);
  rt::Integer left;
  ASSERT_EQ(rt::select_one("SELECT count(*) FROM pg_database WHERE datname = ?", rt::args(name),
                           rt::into(left)),
            0);
  EXPECT_EQ(left.to_text(), "0") << "the test database is dropped";
  rt::disconnect();
  ::unsetenv("DATABASE_URL");
}

INSTANTIATE_TEST_SUITE_P(Backends, TestDatabaseEnd, ::testing::ValuesIn(testdb::backends()),
                         testdb::param_name);

}  // namespace
