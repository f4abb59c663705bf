// A PostgreSQL server of one test's own: for a test that stops, starts or
// restarts the server under a running program, or that makes roles, which
// belong to the whole server and would meet other tests' on the shared one.
// A cluster in a private folder under /tmp, made and driven by
// scripts/test-pg as ./run-tests makes the shared one, and removed with
// the object.
//
//   testdb::PrivateServer server;                  // started
//   testdb::TestDatabase db(Backend::Postgres, Contents::Schema, server.url());
//   server.restart();                              // every session ends
//
// One can be had where Debian's server binaries are installed (and, under
// root, the postgres system user runs them), whatever DUNMARIS_TEST_PG_URL
// names.
#pragma once

#include <string>
#include <vector>

#include "support/test_database.h"

namespace testdb {

class PrivateServer {
 public:
  // Whether one can be started here.
  static bool available();
  // Makes and starts it; throws std::runtime_error, with the reason, when it
  // cannot.
  PrivateServer();
  ~PrivateServer();
  PrivateServer(const PrivateServer&) = delete;
  PrivateServer& operator=(const PrivateServer&) = delete;

  // The URL of its database postgres, from which TestDatabase makes its own.
  const std::string& url() const { return url_; }
  // A fast shutdown: the server ends every session, as a restart does, and
  // takes no connection until start().
  void stop();
  void start();
  void restart() {
    stop();
    start();
  }

 private:
  std::string dir_;
  std::string url_;
};

// The first base class of a fixture whose database is on a server of its
// own: the server is made before the database and removed after it.
//
//   class Restart : public testdb::PrivateServerHolder, public PumpTest {
//     Restart() : PumpTest(server.url()) {}
//   };
struct PrivateServerHolder {
  PrivateServer server;
};

// The backends of a test that needs a private server: PostgreSQL when one
// can be had, or when DUNMARIS_REQUIRE_PG=1 (each case then fails); none
// otherwise, said once on standard error. Suites instantiated with it are
// allowed to have no cases.
std::vector<Backend> private_server_backends();

}  // namespace testdb
