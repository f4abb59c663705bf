// Fresh test databases on SQLite and, when a server is named, PostgreSQL.
#include "support/test_database.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <iostream>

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

std::string make_dir() {
  std::string t =
      (std::getenv("TMPDIR") && *std::getenv("TMPDIR")) ? std::getenv("TMPDIR") : "/tmp";
  std::string pattern = t + "/dunmaris-test-XXXXXX";
  if (!mkdtemp(pattern.data())) ADD_FAILURE() << "cannot make a temporary directory in " << t;
  return pattern;
}

void must(rt::Status s, const char* what) {
  if (s < 0) FAIL() << what << ": status " << s << " " << rt::sqlca.sqlerrm;
}

}  // namespace

std::string name(Backend b) {
  return b == Backend::SQLite ? "SQLite" : "Postgres";
}

std::vector<Backend> backends() {
  if (!pg_server().empty()) return {Backend::SQLite, Backend::Postgres};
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

TestDatabase::TestDatabase(Backend backend, Contents contents)
    : backend_(backend), dir_(make_dir()) {
  rt::disconnect();
  if (backend == Backend::SQLite) {
    url_ = "sqlite:" + dir_ + "/dunmaris.db";
    ::setenv("DATABASE_URL", url_.c_str(), 1);
    must(rt::try_connect("dunmaris", {.create = true}), "create the SQLite test database");
  } else {
    static std::atomic<int> counter{0};
    pg_admin_url_ = pg_server();
    pg_name_ = "dunmaris_t" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    ::setenv("DATABASE_URL", pg_admin_url_.c_str(), 1);
    must(rt::try_connect("postgres"), "connect to the PostgreSQL test server");
    must(rt::try_execute("DROP DATABASE IF EXISTS " + pg_name_), "drop an old test database");
    must(rt::try_execute("CREATE DATABASE " + pg_name_), "create the PostgreSQL test database");
    rt::disconnect();
    url_ = with_database(pg_admin_url_, pg_name_);
    ::setenv("DATABASE_URL", url_.c_str(), 1);
    must(rt::try_connect("dunmaris"), "connect to the PostgreSQL test database");
  }
  if (contents != Contents::Empty)
    must(schema::create_tables({.demo = contents == Contents::Demo}), "create the tables");
}

TestDatabase::~TestDatabase() {
  rt::disconnect();
  if (backend_ == Backend::Postgres) {
    ::setenv("DATABASE_URL", pg_admin_url_.c_str(), 1);
    if (rt::try_connect("postgres") == 0) {
      (void)rt::try_execute("DROP DATABASE IF EXISTS " + pg_name_);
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
  rt::Status s = rt::backend().exec_script(std::string(script));
  if (s < 0)
    ADD_FAILURE() << "fixture script failed: status " << s << " " << rt::backend().last_message();
}

void TestDatabase::connect() const {
  ::setenv("DATABASE_URL", url_.c_str(), 1);
  must(rt::try_connect("dunmaris"), "connect to the test database");
}

}  // namespace testdb
