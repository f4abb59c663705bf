// Fresh test databases on SQLite and, when a server is named, PostgreSQL.
#include "support/test_database.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "error/status.h"
#include "schema/schema.h"
#include "sql/backend.h"
#include "sql/sql.h"

namespace testdb {
namespace {

std::string pg_server() {
  const char* u = std::getenv("DUNMARIS_TEST_PG_URL");
  return (u && *u) ? u : "";
}

// CI sets DUNMARIS_REQUIRE_PG=1: there a missing server is a failure, never
// a skip.
bool pg_required() {
  const char* r = std::getenv("DUNMARIS_REQUIRE_PG");
  return r && *r && std::string_view(r) != "0";
}

// While the fixture makes or drops a database, no program's lock-wait hook
// is told of a slow statement: on a loaded machine DROP DATABASE runs past
// the second after which a wait is told, and the hook a program's test left
// (dispmnt's writes "Waiting for another user ..." on the screen) would draw
// on a screen session already gone, starting a real terminal in the test.
class NoLockWaitHook {
 public:
  NoLockWaitHook() : saved_(rt::on_lock_wait({})) {}
  ~NoLockWaitHook() { rt::on_lock_wait(std::move(saved_)); }
  NoLockWaitHook(const NoLockWaitHook&) = delete;
  NoLockWaitHook& operator=(const NoLockWaitHook&) = delete;

 private:
  std::function<void(bool)> saved_;
};

std::string make_dir() {
  std::string t =
      (std::getenv("TMPDIR") && *std::getenv("TMPDIR")) ? std::getenv("TMPDIR") : "/tmp";
  std::string pattern = t + "/dunmaris-test-XXXXXX";
  if (!mkdtemp(pattern.data()))
    throw std::runtime_error("cannot make a temporary directory in " + t);
  return pattern;
}

void must(rt::Status s, const char* what) {
  if (s < 0)
    throw std::runtime_error(std::string(what) + ": status " + std::to_string(s) + " " +
                             rt::sqlca.sqlerrm);
}

}  // namespace

std::string name(Backend b) {
  return b == Backend::SQLite ? "SQLite" : "Postgres";
}

void PrintTo(Backend b, std::ostream* out) {
  *out << name(b);
}

std::vector<Backend> backends() {
  if (!pg_server().empty()) return {Backend::SQLite, Backend::Postgres};
  if (pg_required()) {
    // Listed all the same, so that each PostgreSQL case fails (see below).
    static bool said = [] {
      std::cerr << "DUNMARIS_REQUIRE_PG is set but DUNMARIS_TEST_PG_URL names no server: "
                   "every PostgreSQL test fails\n";
      return true;
    }();
    (void)said;
    return {Backend::SQLite, Backend::Postgres};
  }
  static bool said = [] {
    std::cerr << "PostgreSQL run skipped: DUNMARIS_TEST_PG_URL names no server\n";
    return true;
  }();
  (void)said;
  return {Backend::SQLite};
}

std::string param_name(const ::testing::TestParamInfo<Backend>& info) {
  return name(info.param);
}

std::string with_database(const std::string& url, const std::string& database) {
  // postgresql://user:pw@host:port/dbname?params  ->  .../database?params
  size_t scheme = url.find("://");
  size_t start = scheme == std::string::npos ? 0 : scheme + 3;
  size_t slash = url.find('/', start);
  size_t query = url.find('?', start);
  std::string head, tail = query == std::string::npos ? "" : url.substr(query);
  if (slash != std::string::npos && (query == std::string::npos || slash < query))
    head = url.substr(0, slash);
  else
    head = url.substr(0, query == std::string::npos ? url.size() : query);
  return head + "/" + database + tail;
}

TestDatabase::TestDatabase(Backend backend, Contents contents, std::string server)
    : backend_(backend), server_(std::move(server)), dir_(make_dir()) {
  try {
    create(contents);
  } catch (...) {
    clean_up();
    throw;
  }
}

// A step that fails ends the construction: the test then fails at once with
// the reason, before its body runs against no database.
void TestDatabase::create(Contents contents) {
  NoLockWaitHook quiet;
  rt::disconnect();
  if (backend_ == Backend::SQLite) {
    url_ = "sqlite:" + dir_ + "/dunmaris.db";
    ::setenv("DATABASE_URL", url_.c_str(), 1);
    must(rt::try_connect("dunmaris", {.create = true}), "create the SQLite test database");
  } else {
    // Required and missing, or a test list made while a server was named.
    if (server_.empty()) server_ = pg_server();
    if (server_.empty())
      throw std::runtime_error(std::string("no PostgreSQL server for this test: ") +
                               "DUNMARIS_TEST_PG_URL is not set" +
                               (pg_required() ? " and DUNMARIS_REQUIRE_PG is" : ""));
    static std::atomic<int> counter{0};
    pg_admin_url_ = server_;
    std::string name = "dunmaris_t" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    ::setenv("DATABASE_URL", pg_admin_url_.c_str(), 1);
    must(rt::try_connect("postgres"), "connect to the PostgreSQL test server");
    must(rt::try_execute("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)"),
         "drop an old test database");
    must(rt::try_execute("CREATE DATABASE " + name), "create the PostgreSQL test database");
    pg_name_ = name;
    rt::disconnect();
    url_ = with_database(pg_admin_url_, pg_name_);
    ::setenv("DATABASE_URL", url_.c_str(), 1);
    must(rt::try_connect("dunmaris"), "connect to the PostgreSQL test database");
  }
  if (contents != Contents::Empty)
    must(schema::create_tables({.demo = contents == Contents::Demo}), "create the tables");
}

TestDatabase::~TestDatabase() {
  clean_up();
}

void TestDatabase::clean_up() {
  NoLockWaitHook quiet;
  rt::disconnect();
  if (!pg_name_.empty()) {
    ::setenv("DATABASE_URL", pg_admin_url_.c_str(), 1);
    if (rt::try_connect("postgres") == 0) {
      // FORCE: a program the test started may still be connected.
      (void)rt::try_execute("DROP DATABASE IF EXISTS " + pg_name_ + " WITH (FORCE)");
      rt::disconnect();
    }
  }
  ::unsetenv("DATABASE_URL");
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
  rt::status = 0;
  rt::sqlca = {};
  rt::int_flag = 0;
}

void TestDatabase::exec(std::string_view script) const {
  if (!rt::connected()) {
    ADD_FAILURE() << "fixture script without a database";
    return;
  }
  rt::Status s = rt::backend().exec_script(std::string(script));
  if (s < 0)
    ADD_FAILURE() << "fixture script failed: status " << s << " " << rt::backend().last_message();
}

ReadOnlyFile::ReadOnlyFile(const TestDatabase& db) : path_(db.dir() + "/dunmaris.db") {
  if (db.backend() != Backend::SQLite) throw std::runtime_error("a read-only file is SQLite's");
  // The last connection to close takes the journal's files with it: the
  // user who reads the file next makes them anew.
  rt::disconnect();
  as_nobody_ = ::geteuid() == 0;
  const uid_t nobody = 65534;
  if (as_nobody_ && (::chown(db.dir().c_str(), nobody, nobody) != 0 ||
                     ::chown(path_.c_str(), nobody, nobody) != 0))
    throw std::runtime_error("cannot give " + db.dir() + " to nobody");
  if (::chmod(path_.c_str(), 0444) != 0) throw std::runtime_error("cannot chmod " + path_);
  if (as_nobody_ && (::setegid(nobody) != 0 || ::seteuid(nobody) != 0))
    throw std::runtime_error("cannot run as nobody");
  db.connect();
}

ReadOnlyFile::~ReadOnlyFile() {
  rt::disconnect();
  if (as_nobody_ && (::seteuid(0) != 0 || ::setegid(0) != 0)) std::abort();
  (void)::chmod(path_.c_str(), 0644);
}

std::unique_ptr<rt::sql::Backend> other_connection(const TestDatabase& db) {
  rt::Status s = 0;
  std::string message;
  auto b = rt::sql::open_backend(db.url(), "dunmaris", false, s, message);
  if (!b) ADD_FAILURE() << "another connection: " << message;
  return b;
}

rt::Status run_on(rt::sql::Backend& b, const std::string& text) {
  std::unique_ptr<rt::sql::BackendStatement> st;
  rt::Status s = b.prepare(rt::sql::translate(text, b.dialect()), st);
  long rows = 0;
  if (s == 0) s = st->execute({}, rows);
  if (s < 0) ADD_FAILURE() << text << ": " << b.last_message();
  return s;
}

std::string value_of(rt::sql::Backend& b, const std::string& text) {
  std::unique_ptr<rt::sql::BackendStatement> st;
  std::unique_ptr<rt::sql::BackendCursor> rows;
  rt::sql::Row row;
  if (b.prepare(rt::sql::translate(text, b.dialect()), st) < 0 ||
      st->open({}, rows, rt::sql::Reading::Whole) < 0 || rows->next(row) != 0 || row.empty() ||
      row[0].is_null())
    return "";
  return row[0].is_integer() ? std::to_string(row[0].as_integer()) : row[0].as_text();
}

void TestDatabase::connect() const {
  ::setenv("DATABASE_URL", url_.c_str(), 1);
  must(rt::try_connect("dunmaris"), "connect to the test database");
}

}  // namespace testdb
