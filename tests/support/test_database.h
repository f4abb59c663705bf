// Databases for tests: a fresh database on each backend the tests run on,
// built from the suite's real schema, with the runtime connected to it.
//
//   class PumpTest : public ::testing::TestWithParam<testdb::Backend> {
//     testdb::TestDatabase db{GetParam()};
//   };
//   INSTANTIATE_TEST_SUITE_P(Backends, PumpTest, ::testing::ValuesIn(testdb::backends()),
//                            testdb::param_name);
//
// SQLite always: a file in a private temporary directory. PostgreSQL when the
// setting DUNMARIS_TEST_PG_URL names a server (a URI of a database the tests
// may create and drop databases from); each TestDatabase is then a new
// database on it, dropped at the end. Without that setting the PostgreSQL run
// is skipped, and said so once on standard error; but with
// DUNMARIS_REQUIRE_PG=1 (as CI sets it) the PostgreSQL cases are listed all
// the same and each fails, so that a missing server cannot pass unnoticed.
//
// A database that cannot be made (no server, a failed connect or schema)
// throws std::runtime_error from the constructor: the test fails with the
// reason before its body runs.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "error/status.h"

namespace rt::sql {
class Backend;
}

namespace testdb {

enum class Backend { SQLite, Postgres };

std::string name(Backend b);
// How a test's parameter shows in test lists and failures.
void PrintTo(Backend b, std::ostream* out);
std::vector<Backend> backends();
// For INSTANTIATE_TEST_SUITE_P: "SQLite", "Postgres".
std::string param_name(const ::testing::TestParamInfo<Backend>& info);

enum class Contents { Empty, Schema, Demo };

class TestDatabase {
 public:
  // `server`: for PostgreSQL, the URL of a database on the server to make
  // it on (a PrivateServer's), instead of DUNMARIS_TEST_PG_URL's.
  explicit TestDatabase(Backend backend, Contents contents = Contents::Schema,
                        std::string server = "");
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  Backend backend() const { return backend_; }
  // Where the database is; DATABASE_URL holds it while the object lives, so a
  // program started from the test finds it too.
  const std::string& url() const { return url_; }
  // A private directory that lives as long as the database (for output files).
  const std::string& dir() const { return dir_; }
  // Runs a script of statements separated by ";" (fixture rows); a failure
  // fails the test with the database's message.
  void exec(std::string_view script) const;
  // Connects the runtime again (after a test disconnected it).
  void connect() const;

 private:
  void create(Contents contents);
  void clean_up();

  Backend backend_;
  std::string server_;
  std::string dir_;
  std::string url_;
  std::string pg_admin_url_;
  std::string pg_name_;
};

// While it lives, the SQLite test database `db` is a read-only file, and the
// runtime is connected to it again: SQLite opens a file its user may not
// write read-only, and every write then fails with err::kReadOnly. A
// process running as root may write any file, so a test run as root runs
// as the unprivileged user "nobody" while it lives (the database's folder
// given to that user). Destroyed, it disconnects and gives the test its own
// user back.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const TestDatabase& db);
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

 private:
  std::string path_;
  bool as_nobody_ = false;
};

// Another user's connection to `db`'s database, or nullptr with a test
// failure saying why.
std::unique_ptr<rt::sql::Backend> other_connection(const TestDatabase& db);
// The first value of the first row `text` gives on `b` (another user's
// connection), as text: "" for no row, NULL, or a failure.
std::string value_of(rt::sql::Backend& b, const std::string& text);

// Runs a statement without rows (BEGIN, LOCK TABLE, an insert) on `b`,
// another user's connection: 0, or the status with a test failure naming
// the statement and the database's message.
rt::Status run_on(rt::sql::Backend& b, const std::string& text);

// The admin URL with another database name in it.
std::string with_database(const std::string& url, const std::string& database);

}  // namespace testdb
